// The DEP probe: a return instruction placed on the stack and called. With the stack not
// executable the processor faults on fetching it; the fault handler, in place only for the
// probe, then completes the return itself, so nothing unwinds through a signal frame.

#include "foundation/Debug.h"
#include "foundation/UtilityPaths.h"
#include "foundation/UtilitySystem.h"
#include "platform/gui/MessageBox.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

#if defined(__x86_64__)
constexpr unsigned char kReturn[] = {0xC3}; // ret
#elif defined(__aarch64__)
constexpr unsigned char kReturn[] = {0xC0, 0x03, 0x5F, 0xD6}; // ret (x30)
#endif

std::mutex probeMutex;
std::atomic<const void*> probeAddress{nullptr};
std::atomic<pid_t> probeThread{0};
std::atomic<bool> probeFaulted{false};
struct sigaction previousAction;

// A fault that is not the probe's goes where it would have gone without the probe.
void Forward(int signal, siginfo_t* info, void* context) {
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action: back in place, the faulting instruction faults again under it.
    sigaction(signal, &previousAction, nullptr);
}

void OnFault(int signal, siginfo_t* info, void* context) {
    if (info->si_addr != probeAddress.load() || gettid() != probeThread.load()) {
        Forward(signal, info, context);
        return;
    }
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    greg_t* regs = uc->uc_mcontext.gregs;
    regs[REG_RIP] = *reinterpret_cast<greg_t*>(regs[REG_RSP]);
    regs[REG_RSP] += sizeof(greg_t);
#elif defined(__aarch64__)
    uc->uc_mcontext.pc = uc->uc_mcontext.regs[30];
#endif
    probeFaulted.store(true);
}

#if defined(__x86_64__) || defined(__aarch64__)
#define KOLVA_HAVE_RETURN_PROBE 1

// Kept out of the sanitizers' reach: the code bytes must sit in this very frame, not in a
// fake stack frame, and the call through a data pointer is the point of the exercise.
__attribute__((noinline, no_sanitize("address", "undefined"))) bool CallStackCode() {
    alignas(16) volatile unsigned char code[16] = {};
    for (size_t i = 0; i < sizeof kReturn; ++i)
        code[i] = kReturn[i];
    auto* bytes = const_cast<unsigned char*>(code);
    __builtin___clear_cache(reinterpret_cast<char*>(bytes),
                            reinterpret_cast<char*>(bytes + sizeof kReturn));
    probeAddress.store(bytes);
    probeFaulted.store(false);
    reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(bytes))();
    probeAddress.store(nullptr);
    return probeFaulted.load();
}
#endif

} // namespace

String foundation::detail::DepWarningText(const String& appPath) {
    return u"DEP is enabled on this machine. \r\n\r\n"
           u"Please exclude this executable from this protection!\r\n\""_s +
           appPath + u'"';
}

bool TUtilitySystem::IsDEPEnabled() {
#ifdef KOLVA_HAVE_RETURN_PROBE
    const std::lock_guard lock(probeMutex);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &previousAction) != 0)
        return false;
    probeThread.store(gettid());
    const bool blocked = CallStackCode();
    probeThread.store(0);
    sigaction(SIGSEGV, &previousAction, nullptr);
    return blocked;
#else
    return false; // no probe for this processor
#endif
}

void TUtilitySystem::CheckDEP(bool mayShowAndHalt) {
    if (!IsDEPEnabled())
        return;
    TDebug::log(u"DEP is enabled on this machine!"_s, u"AppInit"_s);
    if (!mayShowAndHalt)
        return;
    gui::MessageBox(foundation::detail::DepWarningText(TUtilityPaths::AppPath()), u"Warning"_s,
                    MB_OK | MB_ICONWARNING);
    std::exit(EXIT_SUCCESS);
}
