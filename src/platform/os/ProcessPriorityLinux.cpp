/*
 * Reads the main thread's nice value, and sets one for the whole process by walking
 * /proc/self/task, because setpriority on Linux reaches a single thread.
 */
#include "platform/os/ProcessPriority.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace os {

int ProcessNiceValue() {
    // -1 is a valid nice value, so errno, cleared first, is what marks a failure, which reads as
    // 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(getpid()));
    return errno == 0 ? nice : 0;
}

bool SetProcessNiceValue(int nice) {
    nice = std::clamp(nice, -20, 19);
    bool all = true;
    const QStringList threads =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        bool ok = false;
        const id_t tid = thread.toUInt(&ok);
        // A thread that ended meanwhile (ESRCH) needs nothing.
        if (ok && setpriority(PRIO_PROCESS, tid, nice) != 0 && errno != ESRCH)
            all = false;
    }
    return all && !threads.isEmpty();
}

} // namespace os
