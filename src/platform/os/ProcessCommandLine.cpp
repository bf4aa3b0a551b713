#include "platform/os/ChildProcess.h"
#include "platform/os/CurrentProcess.h"
#include "platform/os/ProgramSearch_p.h"
#include "platform/os/Shell.h"
#include "platform/os/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace os {

CommandLine ParseCommandLine(const String& commandLine) {
    CommandLine result;
    const qsizetype n = commandLine.size();
    qsizetype i = 0;
    while (i < n && (commandLine[i] == u' ' || commandLine[i] == u'\t'))
        ++i;
    // The program name knows no escapes: quotes only group, backslashes stay as they are.
    bool quoted = false;
    for (; i < n; ++i) {
        const QChar c = commandLine[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u' ' || c == u'\t'))
            break;
        else
            result.program.append(c);
    }
    // i stands on the blank that ended the name, or on n when nothing follows: from "a b" -v the
    // program is a b, and the blank plus -v goes on to the splitter.
    result.arguments = SplitCommandLine(commandLine.mid(i));
    return result;
}

namespace {

QByteArray OwnFolder() {
    const String image = ProgramImagePath();
    return image.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(image).absolutePath());
}

quint32 FindExactly(const String& program, QByteArray& path) {
    if (program.contains(u'/')) {
        path = QFile::encodeName(QDir::current().absoluteFilePath(program));
        return CheckProgramFile(path);
    }
    // CreateProcess looks in the program's own folder before the search path.
    QList<QByteArray> folders = ProgramSearchFolders();
    if (const QByteArray own = OwnFolder(); !own.isEmpty())
        folders.prepend(own);
    return FindProgramIn(folders, QFile::encodeName(program), path);
}

} // namespace

quint32 FindProgram(const String& program, QByteArray& path) {
    if (program.isEmpty())
        return WinError::FileNotFound;
    QByteArray found;
    quint32 code = FindExactly(program, found);
    // A name without a suffix, say setup, is tried again as setup.exe. The second code replaces
    // the first only when it is not a not-found code, so an access denied on setup.exe is still
    // reported.
    if (IsNotFound(code) && QFileInfo(program).suffix().isEmpty()) {
        const quint32 withExe = FindExactly(program + QStringLiteral(".exe"), found);
        if (!IsNotFound(withExe))
            code = withExe;
    }
    if (code == WinError::Success)
        path = found;
    return code;
}

} // namespace os
