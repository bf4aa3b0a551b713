#pragma once
// The running processes of the system, as a tool-help snapshot lists them.

#include "platform/rtl/String.h"

#include <QList>

namespace os {

struct ProcessEntry {
    qint64 processId = 0;
    // The file name (without folder) of the process's executable; its command name when the
    // executable cannot be read (another user's process, a kernel thread).
    String exeName;
};

// Every process visible in /proc, in ascending order of id. Empty when /proc cannot be read.
QList<ProcessEntry> ProcessSnapshot();

// Stops process `processId` with SIGKILL. False for an id below 1, a process that does not
// exist, or one this user may not signal.
bool KillProcessById(qint64 processId);

} // namespace os
