/*
 * Closes the descriptor held before taking over the next one.
 */
#include "platform/os/Descriptor.h"

#include <unistd.h>

namespace os {

void Descriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

} // namespace os
