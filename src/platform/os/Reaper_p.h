#pragma once
// Collecting the exit status of a child that outlives the object that started it.

#include <sys/types.h>

namespace os {

// Waits for `pid` on a detached thread, so the finished program does not linger as a zombie.
// Without a thread to spare the zombie stays until this process ends.
void ReapInBackground(pid_t pid);

} // namespace os
