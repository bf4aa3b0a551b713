/*
 * Checks a folder first and the component files after it, and turns the first failure into a Dutch
 * sentence; an empty result means that no place failed.
 */
#include "updater/FolderTrust.h"

#include "platform/os/FileOps.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/Format.h"

namespace vantu {
namespace {

String Why(const String& path, os::WriteTrust trust) {
    switch (trust) {
    case os::WriteTrust::Trusted:
        return String();
    case os::WriteTrust::Missing:
        return Format(QStringLiteral("%s bestaat niet of is niet te bekijken"), {path});
    case os::WriteTrust::OtherOwner:
        return Format(QStringLiteral("%s is van een andere gebruiker"), {path});
    case os::WriteTrust::SharedWrite:
        return Format(QStringLiteral("%s is beschrijfbaar voor de groep of voor iedereen"), {path});
    case os::WriteTrust::Link:
        // The text for a link stands after the switch, so that each path returns a string.
        break;
    }
    return Format(QStringLiteral("%s is een symbolische koppeling"), {path});
}

} // namespace

String UntrustedPlace(const String& folder, const QStringList& componentFiles) {
    // Without the trailing delimiter, so that a folder that is a symbolic link is seen as one.
    const String place = rtl::ExcludeTrailingPathDelimiter(folder);
    // Why is empty for Trusted alone, so a missing folder is refused here, while the loop below
    // passes over a missing component file.
    if (const String why = Why(place, os::CheckWriteTrust(place)); !why.isEmpty())
        return why;
    for (const String& file : componentFiles) {
        const os::WriteTrust trust = os::CheckWriteTrust(file);
        if (trust != os::WriteTrust::Missing && trust != os::WriteTrust::Trusted)
            return Why(file, trust);
    }
    return String();
}

} // namespace vantu
