#include "platform/os/Descriptor.h"
#include "platform/os/ProcessList.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>

namespace os {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

String ExeName(qint64 pid) {
    const QByteArray base = "/proc/" + QByteArray::number(pid);
    char target[4096];
    const ssize_t length = ::readlink((base + "/exe").constData(), target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target)) {
        QByteArray path(target, length);
        // An executable replaced or removed since the start still names the process.
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        return QFileInfo(QFile::decodeName(path)).fileName();
    }
    // Read with the bare calls: a snapshot reads this for every process, several times a check.
    const Descriptor comm(::open((base + "/comm").constData(), O_RDONLY | O_CLOEXEC));
    if (comm.get() < 0)
        return String();
    char name[64];
    ssize_t got = 0;
    do
        got = ::read(comm.get(), name, sizeof name);
    while (got < 0 && errno == EINTR);
    return got > 0 ? QString::fromLocal8Bit(QByteArray(name, got).trimmed()) : String();
}

} // namespace

QList<ProcessEntry> ProcessSnapshot() {
    QList<qint64> ids;
    if (std::unique_ptr<DIR, DirCloser> proc{::opendir("/proc")}) {
        while (const dirent* entry = ::readdir(proc.get())) {
            bool numeric = false;
            const qint64 pid = QByteArray(entry->d_name).toLongLong(&numeric);
            if (numeric && pid > 0)
                ids.append(pid);
        }
    }
    std::sort(ids.begin(), ids.end());
    QList<ProcessEntry> processes;
    processes.reserve(ids.size());
    for (const qint64 pid : ids) {
        String name = ExeName(pid);
        if (!name.isEmpty() || QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            processes.append({pid, name});
    }
    return processes;
}

bool KillProcessById(qint64 processId) {
    // 0 and negative numbers address process groups or every process: never a single one.
    if (processId < 1 || processId > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(processId), SIGKILL) == 0;
}

} // namespace os
