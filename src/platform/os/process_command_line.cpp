/*
 * Splits a Windows-style command line into program and arguments, and finds the file a program
 * name stands for. FindProgram tries the name as given and then with .exe. Each try looks at one
 * path when the name has a slash, else in this program's own folder and then along PATH. Results
 * are Windows error codes.
 */
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

CommandLine ParseCommandLine(const String& commandLine) {
    CommandLine result;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n && (commandLine[i] == u' ' || commandLine[i] == u'\t'))
        ++i;
    // The program name knows no escapes: quotes only group, backslashes stay as they are.
    bool quoted = false;
    // The line `"C:\My Tools\a.exe" /x` gives the program `C:\My Tools\a.exe` and leaves ` /x` for
    // the arguments. A quote that is not closed takes in the rest of the line.
    for (; i < n; ++i) {
        const QChar c = commandLine[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u' ' || c == u'\t'))
            break;
        else
            result.program.append(c);
    }
    result.arguments = SplitCommandLine(commandLine.mid(i));
    return result;
}

namespace {

QByteArray OwnFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so the returned length marks the end of the path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return QFile::encodeName(
        QFileInfo(QFile::decodeName(QByteArray(buffer, length))).absolutePath());
}

// 0 when `path` is a program that may be run, else the Windows code of why not.
quint32 Check(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return WindowsErrorFromErrno(errno);
        // Windows has separate codes for a missing file and a missing folder, while ENOENT covers
        // both; looking at the parent folder tells them apart.
        const QByteArray parent =
            QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
        struct stat up {};
        return ::stat(parent.constData(), &up) == 0 && S_ISDIR(up.st_mode) ? WinError::FileNotFound
                                                                           : WinError::PathNotFound;
    }
    if (S_ISDIR(st.st_mode) || ::access(path.constData(), X_OK) != 0)
        return WinError::AccessDenied;
    return WinError::Success;
}

bool NotFound(quint32 code) {
    return code == WinError::FileNotFound || code == WinError::PathNotFound;
}

// With a slash in the name, `path` is set even when the check fails; FindProgram therefore passes
// a local and copies it on success.
quint32 FindExactly(const String& program, QByteArray& path) {
    if (program.contains(u'/')) {
        path = QFile::encodeName(QDir::current().absoluteFilePath(program));
        return Check(path);
    }
    QList<QByteArray> folders{OwnFolder()};
    const QByteArray searchPath = qgetenv("PATH");
    for (const QByteArray& folder : searchPath.split(':'))
        if (!folder.isEmpty()) // an empty entry would mean the current folder
            folders.append(folder);
    quint32 result = WinError::FileNotFound;
    const QByteArray name = QFile::encodeName(program);
    for (const QByteArray& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + '/' + name;
        const quint32 code = Check(candidate);
        if (code == WinError::Success) {
            path = candidate;
            return code;
        }
        // A hit that cannot be run does not end the search, but its code is kept. If nothing
        // runnable follows, the caller gets AccessDenied, for example, instead of FileNotFound.
        if (!NotFound(code))
            result = code;
    }
    return result;
}

} // namespace

quint32 FindProgram(const String& program, QByteArray& path) {
    if (program.isEmpty())
        return WinError::FileNotFound;
    QByteArray found;
    quint32 code = FindExactly(program, found);
    // `tool` is tried again as `tool.exe`, but `tool.sh` is not. Finding `tool.exe` without
    // permission to run it replaces the not-found code with AccessDenied.
    if (NotFound(code) && QFileInfo(program).suffix().isEmpty()) {
        const quint32 withExe = FindExactly(program + QStringLiteral(".exe"), found);
        if (!NotFound(withExe))
            code = withExe;
    }
    if (code == WinError::Success)
        path = found;
    return code;
}

} // namespace os
