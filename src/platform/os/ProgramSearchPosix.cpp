#include "platform/os/ProgramSearch_p.h"
#include "platform/os/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QByteArray DefaultSearchPath() {
    const size_t length = ::confstr(_CS_PATH, nullptr, 0);
    if (length == 0)
        return QByteArrayLiteral("/bin:/usr/bin");
    QByteArray path(qsizetype(length), '\0');
    ::confstr(_CS_PATH, path.data(), length);
    // The length confstr returns counts the closing null, which must not become part of the last
    // folder's name.
    path.truncate(qsizetype(length) - 1);
    return path;
}

} // namespace

QList<QByteArray> ProgramSearchFolders() {
    const QByteArray searchPath =
        qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : DefaultSearchPath();
    QList<QByteArray> folders;
    for (const QByteArray& folder : searchPath.split(':'))
        if (!folder.isEmpty())
            folders.append(folder);
    return folders;
}

quint32 CheckProgramFile(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return WindowsErrorFromErrno(errno);
        // ENOENT does not say what is missing, so the parent decides: for /opt/x/run it is path
        // not found without a folder /opt/x, else file not found.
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

quint32 FindProgramIn(const QList<QByteArray>& folders, const QByteArray& name, QByteArray& path) {
    // A match that cannot be run does not end the search: access denied in the first folder is
    // forgotten when the second has a good file, and returned when none has.
    quint32 result = WinError::FileNotFound;
    for (const QByteArray& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = QFile::encodeName(
            QDir(QFile::decodeName(folder)).absoluteFilePath(QFile::decodeName(name)));
        const quint32 code = CheckProgramFile(candidate);
        if (code == WinError::Success) {
            path = candidate;
            return code;
        }
        if (!IsNotFound(code))
            result = code;
    }
    return result;
}

} // namespace os
