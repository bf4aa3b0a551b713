/*
 * Builds one log line from the program's name and version, the user and the process number, adds
 * the optional remark, and hands it to TDebug::log.
 */
#include "loader/StartEntry.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/os/UserIdentity.h"
#include "platform/rtl/FileName.h"

#include <QCoreApplication>

void LogStart(const String& how) {
    const String program = rtl::ExtractFileName(TUtility::AppPath());
    // The three-argument arg fills %1 to %3 in one pass; %4 is left for the process number.
    String entry = QStringLiteral("Start van %1 v%2 door gebruiker %3, proces %4")
                       .arg(program, TUtility::GetFileInfo(TUtility::AppPath(), viFileVersion),
                            os::CurrentUserName())
                       .arg(QCoreApplication::applicationPid());
    if (!how.isEmpty())
        entry += QStringLiteral(", ") + how;
    TDebug::log(entry, String());
}
