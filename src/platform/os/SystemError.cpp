/*
 * Maps errno values to Windows codes, and those codes to English texts, with two switches that
 * keep no state. A code added to the first needs a case in the second, or its message reads as
 * unknown.
 */
#include "platform/os/SystemError.h"

#include <cerrno>

namespace os {

quint32 WindowsErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return WinError::Success;
    case ENOENT:
        return WinError::FileNotFound;
    // A path component that is no folder, or a loop of symbolic links: the path is at fault, not
    // the file's name.
    case ENOTDIR:
    case ELOOP:
        return WinError::PathNotFound;
    case EACCES:
    case EPERM:
    // Windows also answers an attempt to open a folder as a file with access denied.
    case EISDIR:
        return WinError::AccessDenied;
    case ENOMEM:
        return WinError::NotEnoughMemory;
    // The program file is open for writing.
    case ETXTBSY:
        return WinError::SharingViolation;
    case EINVAL:
    case E2BIG:
        return WinError::InvalidParameter;
    // Read as fork's process limit, not as a non-blocking call that would have to wait.
    case EAGAIN:
        return WinError::NoProcSlots;
    case ENOEXEC:
        return WinError::BadExeFormat;
    case ENAMETOOLONG:
        return WinError::FilenameExcedRange;
    default:
        return WinError::GenFailure;
    }
}

String SysErrorMessage(quint32 code) {
    switch (code) {
    case WinError::Success:
        return QStringLiteral("The operation completed successfully.");
    case WinError::FileNotFound:
        return QStringLiteral("The system cannot find the file specified.");
    case WinError::PathNotFound:
        return QStringLiteral("The system cannot find the path specified.");
    case WinError::AccessDenied:
        return QStringLiteral("Access is denied.");
    case WinError::NotEnoughMemory:
        return QStringLiteral("Not enough memory resources are available to process this command.");
    case WinError::GenFailure:
        return QStringLiteral("A device attached to the system is not functioning.");
    case WinError::SharingViolation:
        return QStringLiteral(
            "The process cannot access the file because it is being used by another process.");
    case WinError::InvalidParameter:
        return QStringLiteral("The parameter is incorrect.");
    case WinError::NoProcSlots:
        return QStringLiteral("The system cannot start another process at this time.");
    case WinError::BadExeFormat:
        // The %1 stays in the returned text; it is not filled in here.
        return QStringLiteral("%1 is not a valid Win32 application.");
    case WinError::FilenameExcedRange:
        return QStringLiteral("The filename or extension is too long.");
    // The number is written in decimal: 5000 gives "Unknown error 5000".
    default:
        return QStringLiteral("Unknown error %1").arg(code);
    }
}

} // namespace os
