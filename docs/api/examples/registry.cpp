// The example of the page Kolva::registry (docs/api/registry.md), compiled by
// scripts/consumer-check.sh.

#include "platform/registry/Registry.h"

#include "platform/registry/Settings.h"

// Keeps the file last opened for the user; answers the update server the machine is set to.
String RememberAndReport(const String& fileName) {
    //! [example]
    // The user's own value, in HKEY_CURRENT_USER.
    TRegistry registry;
    if (registry.OpenKey(QStringLiteral("\\Software\\tamsolve\\Rapport"), true)) {
        registry.WriteString(QStringLiteral("LastFile"), fileName);
        registry.CloseKey();
    }

    // A machine setting under HKLM\SOFTWARE\tamsolve\kolva, with the default the program ships.
    return ReadKolvaSetting(QStringLiteral("UpdateServer"),
                            QStringLiteral("http://update.tamsolve.nl"));
    //! [example]
}
