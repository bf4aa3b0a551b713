#include "platform/os/Descriptor.h"
#include "platform/os/SharedAppendFile.h"
#include "platform/rtl/FileName.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// A creator needs well under this; a temporary file older than it belongs to a killed run.
constexpr time_t kLeftoverAge = 60;

// An exclusive lock on the log's folder, held by a writer that creates the file in place and
// by one that finds it empty, so that the latter waits until the header is in.
class FolderLock {
public:
    explicit FolderLock(const QByteArray& folder)
        : folder_(::open(folder.isEmpty() ? "." : folder.constData(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (folder_.get() >= 0)
            while (::flock(folder_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    Descriptor folder_; // closing it releases the lock
};

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

void removeLeftovers(const QByteArray& folder, const char* prefix) {
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, prefixLength) != 0 ||
            std::strlen(entry->d_name) != prefixLength + 6)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && now - info.st_mtime > kLeftoverAge)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool refusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

bool noHardLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

bool noExclusiveRename(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

enum class Creation { Created, Exists, Lost, Refused, Unpublishable };

Creation failedCreation(int error) {
    if (error == EEXIST)
        return Creation::Exists;
    return refusal(error) ? Creation::Refused : Creation::Lost;
}

// Writes `bytes` to a temporary file in `folder` and puts it in place as `fileName` without
// replacing a file that another writer created meanwhile: by a hard link, or where the file
// system has none, by a rename that refuses to replace. Unpublishable when it has neither.
Creation createComplete(const QByteArray& folder, const QByteArray& fileName,
                        const QByteArray& bytes, const char* temporaryPrefix) {
    removeLeftovers(folder, temporaryPrefix);
    const QByteArray pattern = folder + temporaryPrefix + "XXXXXX";
    QByteArray temporary = pattern;
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFile::decodeName(folder))) {
        temporary = pattern;
        fd = mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0)
        return failedCreation(errno) == Creation::Refused ? Creation::Refused : Creation::Lost;
    fchmod(fd, 0644);
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    Creation result = Creation::Lost;
    if (written) {
        if (::link(temporary.constData(), fileName.constData()) == 0)
            result = Creation::Created;
        else if (!noHardLinks(errno))
            result = failedCreation(errno);
        else if (renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, fileName.constData(),
                           RENAME_NOREPLACE) == 0)
            return Creation::Created; // the temporary name is gone with the rename
        else
            result = noExclusiveRename(errno) ? Creation::Unpublishable : failedCreation(errno);
    }
    ::unlink(temporary.constData());
    return result;
}

// Creates `fileName` in place, holding the folder lock until `bytes` are in.
Creation createLocked(const QByteArray& folder, const QByteArray& fileName,
                      const QByteArray& bytes) {
    const FolderLock lock(folder);
    const Descriptor file(::open(fileName.constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 0644));
    if (file.get() < 0)
        return failedCreation(errno);
    return writeAll(file.get(), bytes) ? Creation::Created : Creation::Lost;
}

// Appends through `fd` unless the file holds more than `sizeLimit` bytes (when 0 or more). An
// empty file may be one that createLocked has just made: the folder lock then waits until its
// header is in. Anything but a regular file in the file's place (a FIFO someone planted there)
// gets nothing.
AppendResult appendTo(int fd, const QByteArray& folder, const QByteArray& entry, qint64 sizeLimit) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return AppendResult::Lost;
    if (sizeLimit >= 0 && info.st_size > sizeLimit)
        return AppendResult::OverLimit;
    std::optional<FolderLock> lock;
    if (info.st_size == 0)
        lock.emplace(folder);
    return writeAll(fd, entry) ? AppendResult::Written : AppendResult::Lost;
}

} // namespace

AppendResult AppendToSharedFile(const QByteArray& fileName,
                                const std::function<QByteArray()>& header, const QByteArray& entry,
                                const char* temporaryPrefix, qint64 sizeLimit) {
    // Whoever can write the folder may plant a symbolic link in the file's place, to have the
    // entries appended to a file that only the user of this program may write, or a FIFO that
    // blocks the open: the link is never followed, the FIFO never waited for; the entry is lost.
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const QByteArray folder = QFile::encodeName(rtl::ExtractFilePath(QFile::decodeName(fileName)));
    int fd = ::open(fileName.constData(), kAppend);
    if (fd < 0 && errno == ENOENT) {
        const QByteArray first = header() + entry;
        Creation created = createComplete(folder, fileName, first, temporaryPrefix);
        if (created == Creation::Unpublishable)
            created = createLocked(folder, fileName, first);
        switch (created) {
        case Creation::Created:
            return AppendResult::Written;
        case Creation::Refused:
            return AppendResult::FolderRefused;
        case Creation::Exists:
            fd = ::open(fileName.constData(), kAppend);
            break;
        case Creation::Lost:
        case Creation::Unpublishable:
            return AppendResult::Lost;
        }
    }
    if (fd < 0)
        return AppendResult::Lost;
    const Descriptor file(fd);
    return appendTo(file.get(), folder, entry, sizeLimit);
}

} // namespace os
