// The example of the page Kolva::updater (docs/api/updater.md), compiled by
// scripts/consumer-check.sh.

#include "updater/ComponentIdentity.h"
#include "updater/FolderTrust.h"

String ComponentVersion(const String& programFolder) {
    //! [example]
    // Nobody but the user and root may change the folder or the component.
    const String untrusted =
        vantu::UntrustedPlace(programFolder, {QStringLiteral("vantu2011.exe")});
    if (!untrusted.isEmpty())
        return untrusted;

    // What the installed component says of itself in its version resource.
    const vantu::ComponentIdentity identity =
        vantu::ReadComponentIdentity(programFolder + QStringLiteral("/vantu2011.exe"));
    if (!identity.hasVersionResource || !identity.NamesFile(QStringLiteral("vantu2011.exe")) ||
        !identity.NamesProduct())
        return QStringLiteral("geen Vantu-component");
    return identity.fileVersion; // "1.10.0.0"
    //! [example]
}
