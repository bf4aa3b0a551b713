#include "platform/os/FaultProbe_p.h"
#include "platform/os/SystemInfo.h"

#include <ucontext.h>

namespace os {

namespace {

constexpr unsigned char kReturn[] = {0xC0, 0x03, 0x5F, 0xD6}; // ret (x30)

// Jumps to the link register, as the faulted `ret` would have.
void CompleteReturn(void* context) {
    auto& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
    machine.pc = machine.regs[30];
}

} // namespace

// The backdoor port exists only for x86 guests.
bool ProbeVmwareBackdoor() {
    return false;
}

bool ProbeStackExecutionBlocked() {
    return ProbeStackCode(kReturn, sizeof kReturn, CompleteReturn);
}

} // namespace os
