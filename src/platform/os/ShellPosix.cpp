#include "platform/os/ProgramSearch_p.h"
#include "platform/os/Shell.h"
#include "platform/os/SystemError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace os {

namespace {

// The shell reports the Windows codes of a failed start, translated where its own codes differ.
quintptr ShellResultOf(quint32 code) {
    // The codes cannot be passed on as they are: BadExeFormat is 193, and a caller that tests for
    // a value above 32 would take it for success.
    switch (code) {
    case WinError::Success:
        return ShellResult::Started;
    case WinError::FileNotFound:
        return ShellResult::FileNotFound;
    case WinError::PathNotFound:
    case WinError::FilenameExcedRange:
        return ShellResult::PathNotFound;
    case WinError::AccessDenied:
        return ShellResult::AccessDenied;
    case WinError::NotEnoughMemory:
    case WinError::NoProcSlots:
        return ShellResult::OutOfMemory;
    case WinError::BadExeFormat:
        return ShellResult::BadFormat;
    case WinError::SharingViolation:
        return ShellResult::SharingViolation;
    default:
        return ShellResult::OutOfResources;
    }
}

struct Target {
    QByteArray path;
    bool program = false;
};

// Finds `file` the way the shell does; 0, else the Windows code of why it cannot.
quint32 Locate(const String& file, const String& folder, Target& target) {
    if (file.isEmpty())
        return WinError::FileNotFound;
    // An absolute file name ignores the folder; a relative one is joined to it.
    target.path = QFile::encodeName(QDir(folder).absoluteFilePath(file));
    struct stat st {};
    if (::stat(target.path.constData(), &st) == 0) {
        // A failed program check is no error here. The file exists, so it counts as a document and
        // the search has succeeded.
        target.program = CheckProgramFile(target.path) == WinError::Success;
        return WinError::Success;
    }
    // Only a bare name that does not exist goes on to PATH. A name with a slash, or a file that
    // could not be examined for another reason, keeps its own failure.
    if (errno == ENOENT && !file.contains(u'/')) {
        target.program = true;
        return FindProgramIn(ProgramSearchFolders(), QFile::encodeName(file), target.path);
    }
    // The stat has failed by now, so this check serves to give the reason as a Windows code.
    return CheckProgramFile(target.path);
}

// The program that carries out the verb on `target`, and its arguments; Started, else why not.
quintptr Command(bool open, const Target& target, const String& params, QByteArray& program,
                 QStringList& arguments) {
    const auto helper = [&program](const char* name) {
        return FindProgramIn(ProgramSearchFolders(), name, program) == WinError::Success;
    };
    if (target.program && open) {
        program = target.path;
        arguments = SplitCommandLine(params);
    } else if (target.program) {
        // The helper puts the path of pkexec in program, so the target itself becomes the first
        // argument, ahead of its own parameters.
        if (!helper("pkexec"))
            return ShellResult::AccessDenied;
        arguments = QStringList{QFile::decodeName(target.path)} + SplitCommandLine(params);
    } else if (open) {
        if (!helper("xdg-open"))
            return ShellResult::NoAssociation;
        arguments = QStringList{QFile::decodeName(target.path)};
    } else {
        return ShellResult::NoAssociation;
    }
    return ShellResult::Started;
}

} // namespace

quintptr ShellExecuteEx(const String& verb, const String& file, const String& params,
                        const String& directory, int showCmd, ChildProcess& process) {
    Q_UNUSED(showCmd);
    const bool open = verb.isEmpty() || verb.compare(u"open", Qt::CaseInsensitive) == 0;
    const bool runas = verb.compare(u"runas", Qt::CaseInsensitive) == 0;

    const String folder =
        directory.isEmpty() ? QDir::currentPath() : QDir(directory).absolutePath();
    SpawnOptions options;
    options.workingFolder = QFile::encodeName(folder);
    options.newSession = true;
    options.nullInput = false;
    struct stat st {};
    // Checked before anything is searched or started, so a bad folder gets its own result instead
    // of looking like a missing file.
    if (::stat(options.workingFolder.constData(), &st) != 0)
        return errno == EACCES ? ShellResult::AccessDenied : ShellResult::PathNotFound;
    if (!S_ISDIR(st.st_mode))
        return ShellResult::PathNotFound;

    Target target;
    // This comes before the verb is judged: an unknown verb on a missing file gives FileNotFound,
    // not NoAssociation.
    if (const quint32 failure = Locate(file, folder, target))
        return ShellResultOf(failure);
    if (!open && !runas)
        return ShellResult::NoAssociation;
    QByteArray program;
    QStringList arguments;
    if (const quintptr result = Command(open, target, params, program, arguments);
        result != ShellResult::Started)
        return result;
    return ShellResultOf(ChildProcess::Spawn(program, arguments, options, process));
}

quintptr ShellExecute(const String& verb, const String& file, const String& params,
                      const String& directory, int showCmd) {
    // The handle is local and gone on return; a caller that has to wait uses ShellExecuteEx.
    ChildProcess process;
    return ShellExecuteEx(verb, file, params, directory, showCmd, process);
}

} // namespace os
