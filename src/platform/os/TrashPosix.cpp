#include "platform/os/Trash.h"
#include "platform/rtl/FileName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

constexpr int kMostNames = 10000;

QByteArray nativePath(const String& path) {
    return QFile::encodeName(path);
}

std::optional<struct stat> lstatOf(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// `path` as a folder of its own user, made with rights 0700 when missing.
bool ensurePrivateFolder(const QByteArray& path) {
    if (mkdir(path.constData(), 0700) == 0)
        return true;
    const auto info = lstatOf(path);
    return errno == EEXIST && info && S_ISDIR(info->st_mode) && info->st_uid == geteuid();
}

struct Trash {
    QByteArray folder; // holds "files" and "info"
    QByteArray topdir; // the base of relative paths in the info files; empty for absolute ones
};

// Makes the trash's two sub-folders; false when they cannot be made or are not on `device`.
bool prepare(const Trash& trash, dev_t device) {
    if (!ensurePrivateFolder(trash.folder) || !ensurePrivateFolder(trash.folder + "/files") ||
        !ensurePrivateFolder(trash.folder + "/info"))
        return false;
    const auto files = lstatOf(trash.folder + "/files");
    return files && files->st_dev == device;
}

QByteArray homeTrashFolder() {
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/'))
        dataHome = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return dataHome + "/Trash";
}

// The highest folder above `path` that lies on the same file system: its mount point.
QByteArray topDirectory(QByteArray path, dev_t device) {
    while (true) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : path.left(slash);
        const auto info = lstatOf(parent);
        if (!info || info->st_dev != device)
            return path;
        if (parent == "/")
            return parent;
        path = parent;
    }
}

std::optional<Trash> trashFor(const QByteArray& entry, dev_t device) {
    const QByteArray home = homeTrashFolder();
    QDir().mkpath(QFile::decodeName(home.left(home.lastIndexOf('/'))));
    if (prepare({home, {}}, device))
        return Trash{home, {}};
    const QByteArray top = topDirectory(entry, device);
    const QByteArray prefix = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(geteuid());
    const auto shared = lstatOf(prefix + "/.Trash");
    if (shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX)) {
        const Trash trash{prefix + "/.Trash/" + uid, top};
        if (prepare(trash, device))
            return trash;
    }
    const Trash own{prefix + "/.Trash-" + uid, top};
    if (prepare(own, device))
        return own;
    return std::nullopt;
}

QByteArray trashInfo(const QByteArray& originalPath) {
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           "\n";
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Claims a free name in the trash by creating its info file; the name, or empty.
QByteArray claimName(const Trash& trash, const QByteArray& baseName, const QByteArray& info) {
    for (int n = 1; n <= kMostNames; ++n) {
        const QByteArray name = n == 1 ? baseName : baseName + '.' + QByteArray::number(n);
        const QByteArray infoPath = trash.folder + "/info/" + name + ".trashinfo";
        const int fd = open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool written = writeAll(fd, info);
        const bool closed = close(fd) == 0;
        // A left-over entry without its info file still holds the name.
        if (!written || !closed || lstatOf(trash.folder + "/files/" + name)) {
            unlink(infoPath.constData());
            if (!written || !closed)
                return {};
            continue;
        }
        return name;
    }
    return {};
}

} // namespace

bool MoveToTrash(const String& path) {
    if (path.isEmpty())
        return false;
    const QByteArray entry =
        nativePath(rtl::ExcludeTrailingPathDelimiter(rtl::ExpandFileName(path)));
    const auto info = lstatOf(entry);
    const qsizetype slash = entry.lastIndexOf('/');
    if (!info || slash < 0 || slash == entry.size() - 1)
        return false;
    const auto trash = trashFor(entry, info->st_dev);
    if (!trash)
        return false;
    // Nothing of the trash itself goes into it.
    if (entry == trash->folder || entry.startsWith(trash->folder + '/') ||
        trash->folder.startsWith(entry + '/'))
        return false;
    // The top-directory trashes record paths relative to their top directory.
    QByteArray original = entry;
    if (!trash->topdir.isEmpty())
        original = trash->topdir == "/" ? entry.mid(1) : entry.mid(trash->topdir.size() + 1);
    const QByteArray name = claimName(*trash, entry.mid(slash + 1), trashInfo(original));
    if (name.isEmpty())
        return false;
    if (rename(entry.constData(), (trash->folder + "/files/" + name).constData()) == 0)
        return true;
    unlink((trash->folder + "/info/" + name + ".trashinfo").constData());
    return false;
}

} // namespace os
