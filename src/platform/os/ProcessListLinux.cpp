#include "platform/os/ProcessList.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <dirent.h>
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
    QFile comm(QFile::decodeName(base + "/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return String();
    return QString::fromLocal8Bit(comm.readAll().trimmed());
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
