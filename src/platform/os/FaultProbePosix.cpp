#include "platform/os/FaultProbe_p.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace os {

namespace {

std::mutex probeMutex;
thread_local volatile sig_atomic_t probing = 0;
thread_local volatile sig_atomic_t faulted = 0;
FaultRepair currentRepair = nullptr;
struct sigaction previousAction;

void OnFault(int signal, siginfo_t* info, void* context) {
    // Only a fault of a probe on this very thread is ours.
    if (probing && currentRepair(info->si_addr, context)) {
        faulted = 1;
        return;
    }
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // Back to the default: the faulting instruction runs again and ends the process.
        ::signal(signal, SIG_DFL);
    }
}

std::atomic<const void*> stackCodeAddress{nullptr};
void (*stackReturn)(void*) = nullptr;

bool RepairStackReturn(const void* faultAddress, void* context) {
    if (faultAddress != stackCodeAddress.load())
        return false;
    stackReturn(context);
    return true;
}

struct StackCode {
    const unsigned char* bytes;
    std::size_t size;
    void (*completeReturn)(void*);
};

// Kept out of the sanitizers' reach: the code bytes must sit in this very frame, not in a
// fake stack frame, and the call through a data pointer is the point of the exercise.
__attribute__((noinline, no_sanitize("address", "undefined"))) void CallStackCode(void* data) {
    const auto* code = static_cast<const StackCode*>(data);
    stackReturn = code->completeReturn;
    alignas(16) volatile unsigned char buffer[16] = {};
    for (std::size_t i = 0; i < code->size && i < sizeof buffer; ++i)
        buffer[i] = code->bytes[i];
    auto* bytes = const_cast<unsigned char*>(buffer);
    __builtin___clear_cache(reinterpret_cast<char*>(bytes),
                            reinterpret_cast<char*>(bytes + code->size));
    stackCodeAddress.store(bytes);
    reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(bytes))();
    stackCodeAddress.store(nullptr);
}

} // namespace

ProbeOutcome RunFaultProbe(FaultRepair repair, void (*probe)(void*), void* data) {
    const std::lock_guard lock(probeMutex);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGSEGV, &action, &previousAction) != 0)
        return ProbeOutcome::Unavailable;
    currentRepair = repair;
    faulted = 0;
    probing = 1;
    probe(data);
    probing = 0;
    ::sigaction(SIGSEGV, &previousAction, nullptr);
    return faulted ? ProbeOutcome::Faulted : ProbeOutcome::Completed;
}

bool ProbeStackCode(const unsigned char* code, std::size_t size,
                    void (*completeReturn)(void* context)) {
    StackCode stackCode{code, size, completeReturn};
    return RunFaultProbe(RepairStackReturn, CallStackCode, &stackCode) == ProbeOutcome::Faulted;
}

} // namespace os
