// The example of the page Kolva::os (docs/api/os.md), compiled by scripts/consumer-check.sh.

#include "platform/os/FileOps.h"
#include "platform/os/Shell.h"
#include "platform/os/SystemError.h"

// Opens a report with the desktop's program for it; an old copy goes first. Empty on success,
// else why not.
String OpenReport(const String& fileName, const String& oldCopy) {
    //! [example]
    // The Windows rules: a read-only file is not removed; 0 is success.
    if (const quint32 error = os::RemoveFile(oldCopy);
        error != os::WinError::Success && !os::IsNotFound(error))
        return os::SysErrorMessage(error);

    // As ShellExecute: ShellResult::Started (above 32) when it went, else the reason.
    const quintptr result =
        os::ShellExecute(QStringLiteral("open"), fileName, String(), String(), 1);
    if (result > 32)
        return String();
    return QStringLiteral("niet geopend (%1)").arg(result);
    //! [example]
}
