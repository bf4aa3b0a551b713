/*
 * Passes the entry, the header callback and the temporary-name prefix on to the shared-file
 * append.
 */
#include "foundation/LogFileWrite_p.h"

namespace foundation::logfile {

AppendResult AppendEntry(const QByteArray& fileName, const std::function<QByteArray()>& header,
                         const QByteArray& entry) {
    return os::AppendToSharedFile(fileName, header, entry, kTemporaryPrefix);
}

} // namespace foundation::logfile
