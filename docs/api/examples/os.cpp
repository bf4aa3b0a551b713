// The example of the page Kolva::os (docs/api/os.md), compiled by scripts/consumer-check.sh.

#include "platform/os/Registry.h"
#include "platform/os/Settings.h"
#include "platform/os/VersionResource.h"

// Keeps the file last opened for the user; answers the update server and the loader's version.
String RememberAndReport(const String& fileName) {
    //! [example]
    // The user's own value, in HKEY_CURRENT_USER.
    TRegistry registry;
    if (registry.OpenKey(QStringLiteral("\\Software\\tamsolve\\Rapport"), true)) {
        registry.WriteString(QStringLiteral("LastFile"), fileName);
        registry.CloseKey();
    }

    // A machine setting under HKLM\SOFTWARE\tamsolve\kolva, with the default the program ships.
    const String server = ReadKolvaSetting(QStringLiteral("UpdateServer"),
                                           QStringLiteral("http://update.tamsolve.nl"));

    // The file version in a program's version resource (the Dutch string table).
    String version;
    os::QueryVersionValue(os::ReadVersionResource(QStringLiteral("/opt/kolva/EXE/Kolva.exe")),
                          QStringLiteral("\\StringFileInfo\\041304E4\\FileVersion"), version);
    return server + u' ' + version;
    //! [example]
}
