/*
 * Warns when the system blocks execution of code on the stack: the finding is logged, then, if the
 * caller permits, shown in a message box, after which the program ends.
 */
#include "foundation/Debug.h"
#include "foundation/UtilityPaths.h"
#include "foundation/UtilitySystem.h"
#include "platform/gui/MessageBox.h"
#include "platform/os/SystemInfo.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

String foundation::detail::DepWarningText(const String& appPath) {
    return u"DEP is enabled on this machine. \r\n\r\n"
           u"Please exclude this executable from this protection!\r\n\""_s +
           appPath + u'"';
}

bool TUtilitySystem::IsDEPEnabled() {
    return os::ProbeStackExecutionBlocked();
}

void TUtilitySystem::CheckDEP(bool mayShowAndHalt) {
    if (!IsDEPEnabled())
        return;
    TDebug::log(u"DEP is enabled on this machine!"_s, u"AppInit"_s);
    if (!mayShowAndHalt)
        return;
    gui::MessageBox(foundation::detail::DepWarningText(TUtilityPaths::AppPath()), u"Warning"_s,
                    MB_OK | MB_ICONWARNING);
    // Ends the process with a success status; CheckDEP does not return to its caller.
    std::exit(EXIT_SUCCESS);
}
