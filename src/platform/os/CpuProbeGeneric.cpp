#include "platform/os/SystemInfo.h"

namespace os {

// The backdoor port exists only for x86 guests.
bool ProbeVmwareBackdoor() {
    return false;
}

// No stack probe for this processor: its return instruction and registers are not known here.
bool ProbeStackExecutionBlocked() {
    return false;
}

} // namespace os
