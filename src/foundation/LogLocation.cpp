#include "foundation/LogLocation_p.h"
#include "foundation/UtilityPaths.h"
#include "platform/os/FileOps.h"
#include "platform/rtl/FileName.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cstdio>
#include <map>

namespace foundation::logfile {

namespace {

String programFolder() {
    return rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(TUtilityPaths::AppPath()));
}

// $XDG_STATE_HOME/kolva/; a relative or empty XDG_STATE_HOME is ignored, as the XDG rules say.
String stateFolder() {
    String base = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return rtl::IncludeTrailingPathDelimiter(base) + QStringLiteral("kolva/");
}

// The folder the log of the configured `folder` is meant for, with a trailing PathDelim.
String wantedFolder(const String& folder) {
    return folder.isEmpty() ? programFolder() : rtl::IncludeTrailingPathDelimiter(folder);
}

bool writable(const String& folder) {
    const os::WriteAccess access = os::CheckWriteAccess(folder);
    if (access == os::WriteAccess::Allowed)
        return true;
    return access == os::WriteAccess::Missing && QDir().mkpath(folder) &&
           os::CheckWriteAccess(folder) == os::WriteAccess::Allowed;
}

// The decisions of this process. Never destroyed: entries may still be written while static
// objects are destroyed at exit.
struct Decisions {
    QMutex mutex;
    std::map<String, String> chosen; // configured folder -> folder used
    bool announced = false;          // whether standard error has named the fallback
};

Decisions& decisions() {
    static auto* instance = new Decisions;
    return *instance;
}

String fallBack(Decisions& d, const String& configured, const String& wanted) {
    const String folder = stateFolder();
    QDir().mkpath(folder);
    d.chosen[configured] = folder;
    const String file = folder + LogFileBaseName();
    if (d.announced)
        return folder;
    d.announced = true;
    const String which = wanted == programFolder() ? QStringLiteral("de map van het programma")
                                                   : QStringLiteral("de map ") + wanted;
    const QByteArray line =
        QStringLiteral("Kolva: %1 is niet beschrijfbaar; het logboek staat in %2\n")
            .arg(which, file)
            .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return folder;
}

} // namespace

String LogFolderFor(const String& folder) {
    Decisions& d = decisions();
    QMutexLocker lock(&d.mutex);
    if (const auto known = d.chosen.find(folder); known != d.chosen.end())
        return known->second;
    const String wanted = wantedFolder(folder);
    if (writable(wanted))
        return d.chosen[folder] = wanted;
    return fallBack(d, folder, wanted);
}

String LogFileBaseName() {
    return rtl::ChangeFileExt(rtl::ExtractFileName(TUtilityPaths::AppPath()),
                              QStringLiteral(".log"));
}

bool RefuseLogFolder(const String& folder) {
    Decisions& d = decisions();
    QMutexLocker lock(&d.mutex);
    const String wanted = wantedFolder(folder);
    const auto known = d.chosen.find(folder);
    if (known != d.chosen.end() && known->second != wanted)
        return false;
    fallBack(d, folder, wanted);
    return true;
}

} // namespace foundation::logfile
