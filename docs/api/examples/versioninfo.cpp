// The example of the page Kolva::versioninfo (docs/api/versioninfo.md), compiled by
// scripts/consumer-check.sh.

#include "platform/versioninfo/VersionResource.h"

// The file version a program file names in its Dutch string table, empty without one.
String FileVersionOf(const String& fileName) {
    //! [example]
    String version;
    os::QueryVersionValue(os::ReadVersionResource(fileName),
                          QStringLiteral("\\StringFileInfo\\041304E4\\FileVersion"), version);
    return version; // e.g. "1.0.0.0" for /opt/kolva/EXE/Kolva.exe
    //! [example]
}
