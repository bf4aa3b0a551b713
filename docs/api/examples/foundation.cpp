// The example of the page Kolva::foundation (docs/api/foundation.md), compiled by
// scripts/consumer-check.sh.

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"

void LogImport(String line, int bytes) {
    //! [example]
    // line is "Jansen;Amsterdam;1012 AB"
    const String name = TUtility::EatStr(line, QStringLiteral(";")); // "Jansen"
    const String city = TUtility::EatStr(line, QStringLiteral(";")); // "Amsterdam"

    // An entry in <program>.log, with the program's own file version.
    TDebug::log(QStringLiteral("Klant %s uit %s ingelezen (%s), versie %s"),
                {name, city, TUtility::PrettySize(bytes, false),
                 TUtility::GetFileInfo(String(), viFileVersion)},
                QStringLiteral("LogImport"));
    //! [example]
}
