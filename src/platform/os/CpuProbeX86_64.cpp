#include "platform/os/FaultProbe_p.h"
#include "platform/os/SystemInfo.h"

#include <cstdint>
#include <ucontext.h>

namespace os {

namespace {

constexpr std::uint32_t kMagic = 0x564D5868; // "VMXh"
constexpr std::uint32_t kGetVersion = 10;
constexpr std::uint32_t kBackdoorPort = 0x5658; // "VX"
constexpr unsigned char kInDwordFromDx = 0xED;
constexpr unsigned char kReturn[] = {0xC3}; // ret

// The port read faults in user mode outside VMware; its one-byte instruction is stepped over as
// if the port had not answered.
bool StepOverPortRead(const void*, void* context) {
    greg_t& ip = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP];
    if (*reinterpret_cast<const unsigned char*>(ip) != kInDwordFromDx)
        return false;
    ip += 1;
    return true;
}

void ReadBackdoorPort(void* data) {
    auto& ebx = *static_cast<std::uint32_t*>(data);
    std::uint32_t eax = kMagic, ecx = kGetVersion, edx = kBackdoorPort;
    asm volatile("inl %%dx, %%eax" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx) : : "memory");
}

// Pops the return address the faulted `ret` would have popped.
void CompleteReturn(void* context) {
    greg_t* regs = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    regs[REG_RIP] = *reinterpret_cast<greg_t*>(regs[REG_RSP]);
    regs[REG_RSP] += sizeof(greg_t);
}

} // namespace

bool ProbeVmwareBackdoor() {
    std::uint32_t ebx = 0;
    return RunFaultProbe(StepOverPortRead, ReadBackdoorPort, &ebx) == ProbeOutcome::Completed &&
           ebx == kMagic;
}

bool ProbeStackExecutionBlocked() {
    return ProbeStackCode(kReturn, sizeof kReturn, CompleteReturn);
}

} // namespace os
