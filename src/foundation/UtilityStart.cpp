#include "foundation/UtilityStart.h"

#include "foundation/UtilityPaths.h"
#include "platform/os/Shell.h"
#include "platform/versioninfo/VersionResource.h"

quintptr TUtilityStart::WinExec(const String& fileName, int visibility) {
    return WinExec(fileName, String(), visibility);
}

quintptr TUtilityStart::WinExec(const String& fileName, const String& params, int visibility) {
    return os::ShellExecute(QStringLiteral("open"), fileName, params, String(), visibility);
}

String TUtilityStart::GetFileInfo(const String& fileName, TVersionInfo versionInfo) {
    // Indexed by TVersionInfo, so the order must follow the enum: viCopyright is 1 and picks
    // LegalCopyright, giving the path \StringFileInfo\041304E4\LegalCopyright.
    static const char* const kKeys[] = {"FileVersion", "LegalCopyright", "FileDescription"};
    const String file = rtl::Trim(fileName).isEmpty() ? TUtilityPaths::AppPath() : fileName;
    const QByteArray block = os::ReadVersionResource(file);
    if (block.isEmpty())
        return String();
    String value;
    const String path =
        QStringLiteral("\\StringFileInfo\\041304E4\\") + QString::fromLatin1(kKeys[versionInfo]);
    return os::QueryVersionValue(block, path, value) ? value : String();
}
