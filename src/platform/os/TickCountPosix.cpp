/*
 * Turns the monotonic clock into milliseconds; the final cast keeps them modulo 2^32.
 */
#include "platform/os/TickCount.h"

#include <ctime>

namespace os {

quint32 TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000);
}

} // namespace os
