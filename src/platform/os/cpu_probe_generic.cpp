#include "platform/os/system_info.h"

namespace os {

// The backdoor port exists only for x86 guests.
bool ProbeVmwareBackdoor() {
    return false;
}

} // namespace os
