#pragma once
// The scheduling priority of this process as the kernel keeps it: nice values from -20 (most
// favoured) to 19 (least). On Linux each thread has its own; a new thread takes its starter's.

namespace os {

// The nice value of this process's main thread.
int ProcessNiceValue();

// Gives every thread of this process the nice value `nice` (clamped to -20..19). False when the
// system refuses it for any thread: a lower value than a thread has needs privilege
// (CAP_SYS_NICE, or a high enough RLIMIT_NICE); a higher one is always allowed.
bool SetProcessNiceValue(int nice);

} // namespace os
