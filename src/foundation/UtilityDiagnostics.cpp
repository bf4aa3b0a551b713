#include "foundation/UtilityDiagnostics.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/UtilityPaths.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"

String TUtilityDiagnostics::GetMachineName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return String();
    const String name = QString::fromLocal8Bit(host).section(u'.', 0, 0);
    return rtl::UpperCase(name).left(15);
}

void TUtilityDiagnostics::CheckFileOverflow(const String& fileName, int maxSize) {
    const qint64 size = TUtilityPaths::GetFileSize(fileName);
    if (qint64(maxSize) >= size)
        return;
    const String folder = rtl::ExtractFilePath(fileName);
    const String name = rtl::ExtractFileName(fileName);
    const String extension = rtl::ExtractFileExt(name);
    const String base = name.left(name.size() - extension.size());
    const String archive = rtl::IncludeTrailingPathDelimiter(folder) +
                           rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()) + u'-' +
                           base + u'.' + extension.mid(1);
    // Never replaces an archive that is already there: the file then stays and grows on.
    renameat2(AT_FDCWD, QFile::encodeName(fileName).constData(), AT_FDCWD,
              QFile::encodeName(archive).constData(), RENAME_NOREPLACE);
}
