#pragma once
// Starting the component as the system service does: directly, since the service runs as root in
// place of the elevated start a user's loader asks for, and waited for with a bound, so that a
// component that hangs cannot hold the service (and the next day's run) for good.

#include "platform/rtl/String.h"

#include <chrono>

namespace vantu {

// The bound: the setting ComponentRunTimeout in seconds; 1800 when it is absent or not a whole
// number above zero.
std::chrono::seconds ComponentRunTimeout();

// Starts the program `fileName` with the parameter string `params` in its own folder and waits
// at most `limit` for it to end; one still running then is stopped (SIGKILL). A refused start
// and an overrun are logged. True when the component ran and ended by itself. Blocks.
bool RunComponentBounded(const String& fileName, const String& params, std::chrono::seconds limit);

} // namespace vantu
