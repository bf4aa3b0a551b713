#pragma once
// Appending one entry to a log file that several threads and programs may write at once.

#include "platform/os/SharedAppendFile.h"

#include <QByteArray>
#include <functional>

namespace foundation::logfile {

using AppendResult = os::AppendResult;

// Appends `entry` to `fileName`. A file that does not exist yet is created with `header()`
// above the entry, so that no writer ever appends to it before the header and only one writer
// writes a header, also on file systems without hard links (there, a lock on the folder
// guards the creation). Creating a file also removes the
// temporary files that creators killed more than a minute ago left in the folder.
AppendResult AppendEntry(const QByteArray& fileName, const std::function<QByteArray()>& header,
                         const QByteArray& entry);

// The name the temporary files of new logs start with, in the log's folder.
inline constexpr char kTemporaryPrefix[] = ".~log-";

} // namespace foundation::logfile
