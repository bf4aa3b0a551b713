#include "platform/os/system_info.h"

#include <csignal>
#include <cstdint>
#include <mutex>
#include <ucontext.h>

namespace os {

namespace {

constexpr std::uint32_t kMagic = 0x564D5868; // "VMXh"
constexpr std::uint32_t kGetVersion = 10;
constexpr std::uint32_t kBackdoorPort = 0x5658; // "VX"
constexpr unsigned char kInDwordFromDx = 0xED;

thread_local volatile sig_atomic_t probing = 0;
thread_local volatile sig_atomic_t faulted = 0;
struct sigaction previousAction;
std::mutex probeMutex;

void OnFault(int signal, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t& ip = uc->uc_mcontext.gregs[REG_RIP];
    // Only the port read of a probe on this very thread is ours; its one-byte instruction is
    // stepped over as if the port had not answered.
    if (probing && *reinterpret_cast<const unsigned char*>(ip) == kInDwordFromDx) {
        faulted = 1;
        ip += 1;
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

} // namespace

bool ProbeVmwareBackdoor() {
    const std::lock_guard lock(probeMutex);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGSEGV, &action, &previousAction) != 0)
        return false;
    std::uint32_t eax = kMagic, ebx = 0, ecx = kGetVersion, edx = kBackdoorPort;
    faulted = 0;
    probing = 1;
    asm volatile("inl %%dx, %%eax" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx) : : "memory");
    probing = 0;
    ::sigaction(SIGSEGV, &previousAction, nullptr);
    return !faulted && ebx == kMagic;
}

} // namespace os
