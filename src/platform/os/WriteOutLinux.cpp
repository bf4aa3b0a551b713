#include "platform/os/WriteOut.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace os {

bool StartWriteOut(int descriptor, qint64 offset, qint64 length) {
    return ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE) == 0;
}

int WaitForWriteOut(int descriptor) {
    int result = 0;
    do
        result = ::fdatasync(descriptor);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace os
