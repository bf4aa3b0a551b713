#pragma once
// Appending to a file that several threads and programs write at once, such as a log, so that
// a new file gets its header exactly once and nobody appends before the header is in.

#include <QByteArray>
#include <functional>

namespace os {

enum class AppendResult {
    Written,
    Lost,          // the entry could not be written; nothing to be done about it
    FolderRefused, // the folder does not let this user create the file
    OverLimit,     // the file already holds more than the size limit; nothing was written
};

// Appends `entry` to `fileName` (encoded for the file system). A file that does not exist yet is
// created with `header()` above the entry, so that no writer ever appends to it before the
// header and only one writer writes a header: the first text is written to a temporary file in
// the same folder (named `temporaryPrefix` and six characters) and put in place without
// replacing a file another writer created meanwhile; on file systems that cannot do that, a
// lock on the folder guards the creation. Creating a file also removes the temporary files that
// creators killed more than a minute ago left in the folder. Blocks only on that lock. With a
// `sizeLimit` of 0 or more, an existing file larger than that is left alone (OverLimit): the
// caller can archive it and append again, and learns of it without a look-up of its own. A
// symbolic link or anything else but a regular file in the place of `fileName` is never
// followed nor written to: Lost.
AppendResult AppendToSharedFile(const QByteArray& fileName,
                                const std::function<QByteArray()>& header, const QByteArray& entry,
                                const char* temporaryPrefix, qint64 sizeLimit = -1);

} // namespace os
