/*
 * Applies Windows file rules on top of POSIX calls. Paths are put into the local file name
 * encoding first, then the entry's mode, owner or times are read, and what Windows would refuse is
 * refused here, since the kernel alone would often allow it. Functions about the directory entry
 * itself use lstat, while ClearReadOnly and SetLastWriteTime use stat and so act on a link's
 * target. Error codes are made from errno directly after the failing call, before another call can
 * change it.
 */
#include "platform/os/Descriptor.h"
#include "platform/os/FileOps.h"
#include "platform/os/SystemError.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QByteArray nativePath(const String& path) {
    return QFile::encodeName(path);
}

// Tests the mode bits instead of asking access(), which lets root write regardless of them. Mode
// 0444 or 0555 is read-only, 0464 is not, because the group may write. A symbolic link never
// counts, so it can be removed whatever it points to.
bool isReadOnly(const struct stat& info) {
    return !S_ISLNK(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FileTime fromStatx(const statx_timestamp& t) {
    return FileTime{t.tv_sec, qint32(t.tv_nsec)};
}

} // namespace

bool IsReadOnly(const String& path) {
    struct stat info {};
    return lstat(nativePath(path).constData(), &info) == 0 && isReadOnly(info);
}

bool EntryLastWriteTime(const String& path, FileTime& time) {
    struct stat info {};
    if (lstat(nativePath(path).constData(), &info) != 0)
        return false;
    time = FileTime{info.st_mtim.tv_sec, qint32(info.st_mtim.tv_nsec)};
    return true;
}

quint32 RemoveFile(const String& path) {
    const QByteArray native = nativePath(path);
    struct stat info {};
    if (lstat(native.constData(), &info) != 0)
        return WindowsErrorFromErrno(errno);
    // unlink needs write permission on the folder, not on the file, so without this test a 0444
    // file would simply be deleted.
    if (S_ISDIR(info.st_mode) || isReadOnly(info))
        return WinError::AccessDenied;
    return unlink(native.constData()) == 0 ? WinError::Success : WindowsErrorFromErrno(errno);
}

bool ClearReadOnly(const String& path) {
    const QByteArray native = nativePath(path);
    struct stat info {};
    if (stat(native.constData(), &info) != 0)
        return false;
    // An owner bit already set is enough, so no chmod is tried that another owner's file would
    // refuse. Otherwise the mask drops the file type and keeps the permission and set-id bits:
    // 0444 becomes 0644.
    return (info.st_mode & S_IWUSR) ||
           chmod(native.constData(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

quint32 RenameFile(const String& from, const String& to) {
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    // The kernel tests for the target and renames in one step, so a file created at the last
    // moment is not overwritten.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return WinError::Success;
    if (errno == EEXIST)
        return WinError::AlreadyExists;
    // EINVAL and ENOSYS mean that the file system or the kernel lacks the flag. Other errors are
    // final.
    if (errno != EINVAL && errno != ENOSYS)
        return WindowsErrorFromErrno(errno);
    // A file system without RENAME_NOREPLACE: check, then rename.
    struct stat info {};
    // lstat also finds a dangling link, which rename would replace.
    if (lstat(target.constData(), &info) == 0)
        return WinError::AlreadyExists;
    return rename(source.constData(), target.constData()) == 0 ? WinError::Success
                                                               : WindowsErrorFromErrno(errno);
}

WriteAccess CheckWriteAccess(const String& path) {
    if (access(nativePath(path).constData(), W_OK) == 0)
        return WriteAccess::Allowed;
    // ENOENT alone means Missing; a folder that may not be searched gives EACCES and so Refused.
    return errno == ENOENT ? WriteAccess::Missing : WriteAccess::Refused;
}

WriteTrust CheckWriteTrust(const String& path) {
    struct stat info {};
    if (lstat(nativePath(path).constData(), &info) != 0)
        return WriteTrust::Missing;
    // Comes before the mode test because Linux shows links with mode 0777, which would be reported
    // as SharedWrite.
    if (S_ISLNK(info.st_mode))
        return WriteTrust::Link;
    if (info.st_uid != 0 && info.st_uid != geteuid())
        return WriteTrust::OtherOwner;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return WriteTrust::SharedWrite;
    return WriteTrust::Trusted;
}

bool IsOpenFileAt(int descriptor, const String& path) {
    struct stat open {};
    struct stat named {};
    // Inode numbers are unique within one device only, so both numbers must match. A link at the
    // path is compared by its own inode and does not match the file it points to.
    return fstat(descriptor, &open) == 0 && lstat(nativePath(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool ReadFileTimes(const String& path, FileTimes& times) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const Descriptor fd(
        open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    struct statx info {};
    // Asks about the open descriptor, so a rename in between does not matter. A folder opens for
    // reading too and is turned away here; the mask tells which times were really filled in. On
    // failure `times` stays untouched.
    if (statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 ||
        S_ISDIR(info.stx_mode) || !(info.stx_mask & STATX_MTIME) || !(info.stx_mask & STATX_ATIME))
        return false;
    times.modified = fromStatx(info.stx_mtime);
    times.accessed = fromStatx(info.stx_atime);
    // Some file systems answer a birth time of exactly the epoch when they keep none.
    const bool born = (info.stx_mask & STATX_BTIME) &&
                      (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0);
    times.created = born ? fromStatx(info.stx_btime) : times.modified;
    return true;
}

bool SetLastWriteTime(const String& path, FileTime time) {
    const QByteArray native = nativePath(path);
    struct stat info {};
    // Root could open a 0444 file for writing, so the mode has to be tested before the open.
    if (stat(native.constData(), &info) != 0 || S_ISDIR(info.st_mode) || isReadOnly(info))
        return false;
    const Descriptor fd(open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    // The first entry is the access time, left alone by UTIME_OMIT, the second the last-write
    // time. Nanoseconds outside 0 to 999999999 make futimens fail.
    const timespec stamps[2] = {{0, UTIME_OMIT}, {time_t(time.seconds), long(time.nanoseconds)}};
    return futimens(fd.get(), stamps) == 0;
}

} // namespace os
