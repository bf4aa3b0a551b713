#pragma once
// Deleting, renaming and dating single files with the rules of the Windows file system that the
// system's helpers rely on. A file that nobody may write (no write permission bit at all) counts
// as read-only: deleting it or opening it for writing is refused, root included, as Windows
// refuses a file with the read-only attribute. The registry's hive files follow the same rule.
// Results are Windows error codes (SystemError.h), 0 for success; nothing raises.

#include "platform/rtl/String.h"

namespace os {

namespace WinError {
inline constexpr quint32 AlreadyExists = 183;
} // namespace WinError

// A moment: seconds and nanoseconds since 1970-01-01 00:00 UTC.
struct FileTime {
    qint64 seconds = 0;
    qint32 nanoseconds = 0;
};

// True for an existing entry that counts as read-only (above).
bool IsReadOnly(const String& path);
// The last-write time of the directory entry at `path` (a symbolic link's own) without opening
// it; false when there is no such entry.
bool EntryLastWriteTime(const String& path, FileTime& time);
// Deletes the file at `path` (a symbolic link itself, never a folder: AccessDenied).
quint32 RemoveFile(const String& path);
// Clears the read-only, hidden and system attributes as far as this file system has them:
// gives the owner write permission. False when the file is missing or the change is refused.
bool ClearReadOnly(const String& path);
// Renames `from` to `to`; an existing `to` is never replaced (AlreadyExists).
quint32 RenameFile(const String& from, const String& to);

enum class WriteAccess { Allowed, Missing, Refused };
// Whether this user may write to (in a folder: create files in) the entry at `path`; Missing
// when the entry or a folder above it does not exist.
WriteAccess CheckWriteAccess(const String& path);

enum class WriteTrust {
    Trusted,     // owned by this user or root, writable by its owner alone
    Missing,     // no such entry (or a folder above it cannot be searched)
    OtherOwner,  // owned by another user, who could change it
    SharedWrite, // its group or everyone may write it
    Link,        // a symbolic link, which another could point elsewhere
};
// Whether only the user running this process, or root, can change the entry at `path` itself
// (its parents are not looked at), as ssh judges its keys: run or installed from a place another
// user can change, a program would run that user's code with this user's rights.
WriteTrust CheckWriteTrust(const String& path);

// True when the entry at `path` (not followed if it is a symbolic link) is the file open as
// `descriptor`: the same device and inode.
bool IsOpenFileAt(int descriptor, const String& path);

struct FileTimes {
    FileTime modified;
    FileTime accessed;
    // The birth time where the file system keeps one (statx; a birth time of exactly the epoch
    // counts as none), otherwise the last-write time.
    FileTime created;
};

// The times of the file (not a folder) at `path`, which must open for reading. False when it
// does not open or its times cannot be read.
bool ReadFileTimes(const String& path, FileTimes& times);
// Sets the last-write time of the file at `path`, which must open for writing (a read-only file
// does not), and leaves its access time. False on any failure.
bool SetLastWriteTime(const String& path, FileTime time);

} // namespace os
