/*
 * Collects a child's exit status on a detached thread, repeating interrupted waits; a thread that
 * cannot start is ignored.
 */
#include "platform/os/Reaper_p.h"

#include <cerrno>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace os {

void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace os
