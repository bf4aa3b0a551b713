#pragma once
// The system's millisecond tick counter, the one clock that idle times and time limits count in.

#include <QtGlobal>

namespace os {

// Milliseconds of the monotonic clock in 32 bits, wrapping about every 49.7 days like the tick
// count of Windows. Never fails; unaffected by changes of the wall clock.
quint32 TickCount();

} // namespace os
