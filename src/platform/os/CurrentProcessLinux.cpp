/*
 * Reads /proc/self afresh for the image path, arguments and tracer, giving empty or false when
 * that fails, while the load address is cached per process and the thread id per thread.
 */
#include "platform/os/CurrentProcess.h"

#include <QFile>
#include <algorithm>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

namespace os {

namespace {

// Returning 1 ends the walk at the first module, which is the main program. Its load bias is added
// to the lowest PT_LOAD address: bias 0 and segments at 0x400000 and 0x600000 give 0x400000.
int firstModule(dl_phdr_info* info, size_t, void* data) {
    quintptr lowest = ~quintptr(0);
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min<quintptr>(lowest, info->dlpi_phdr[i].p_vaddr);
    *static_cast<quintptr*>(data) = info->dlpi_addr + (lowest == ~quintptr(0) ? 0 : lowest);
    return 1;
}

thread_local pid_t cachedThreadId = 0;

} // namespace

String ProgramImagePath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QStringList ProgramArguments() {
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = cmdline.readAll().split('\0');
    QStringList arguments;
    // The file ends in a zero byte, which leaves one empty part behind the last argument.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        arguments << QString::fromLocal8Bit(parts[i]);
    return arguments;
}

qint64 ProgramLoadAddress() {
    static const qint64 address = [] {
        quintptr first = 0;
        dl_iterate_phdr(firstModule, &first);
        return qint64(first);
    }();
    return address;
}

qint64 CurrentThreadId() {
    // A forked child inherits the parent's cached id although its one thread has a new id, so the
    // handler zeroes the copy and gettid runs again.
    [[maybe_unused]] static const bool forgetInChild =
        pthread_atfork(nullptr, nullptr, [] { cachedThreadId = 0; }) == 0;
    if (cachedThreadId == 0)
        cachedThreadId = gettid();
    return cachedThreadId;
}

bool DebuggerAttached() {
    QFile status(QStringLiteral("/proc/self/status"));
    bool traced = false;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("TracerPid:"))
                traced = line.mid(10).trimmed() != "0";
    return traced;
}

} // namespace os
