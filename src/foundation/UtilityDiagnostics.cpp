/*
 * Gives the machine's name and keeps a log file bounded by renaming it aside once it has outgrown
 * its limit, so that the writer can start a new one.
 */
#include "foundation/UtilityDiagnostics.h"

#include "foundation/UtilityPaths.h"
#include "platform/os/FileOps.h"
#include "platform/os/HostIdentity.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"

String TUtilityDiagnostics::GetMachineName() {
    return os::MachineName();
}

void TUtilityDiagnostics::CheckFileOverflow(const String& fileName, int maxSize) {
    const qint64 size = TUtilityPaths::GetFileSize(fileName);
    // A file of exactly maxSize bytes stays.
    if (qint64(maxSize) >= size)
        return;
    const String folder = rtl::ExtractFilePath(fileName);
    const String name = rtl::ExtractFileName(fileName);
    // The extension comes with its dot, which the archive name adds itself: app.log splits into
    // app and log.
    const String extension = rtl::ExtractFileExt(name);
    const String base = name.left(name.size() - extension.size());
    const String archive = rtl::IncludeTrailingPathDelimiter(folder) +
                           rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + u'-' + base +
                           u'.' + extension.mid(1);
    // Never replaces an archive that is already there: the file then stays and grows on.
    os::RenameFile(fileName, archive);
}
