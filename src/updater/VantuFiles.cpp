#include "updater/VantuFiles.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/os/Settings.h"
#include "platform/os/VersionResource.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "updater/SignedDownload.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>

namespace vantu {
namespace {

using VersionNumber = std::array<quint16, 4>;

// The file version of `fileName`'s version resource, as text and as numbers; false when it
// has none that reads as a version number.
bool ReadFileVersion(const String& fileName, String& text, VersionNumber& number) {
    text = TUtility::GetFileInfo(fileName, viFileVersion);
    return !text.isEmpty() && os::ParseVersionNumber(text, number);
}

[[noreturn]] void Fail(const String& fmt, const TVarRecs& args) {
    const String message = Format(fmt, args);
    TDebug::log(message, String());
    throw Exception(message);
}

void MakeBackup(const String& fileName, const String& backup) {
    QFile old(backup);
    if (QFileInfo::exists(backup) && !old.remove())
        throw Exception(old.errorString());
    QFile installed(fileName);
    if (!installed.copy(backup))
        throw Exception(installed.errorString());
}

} // namespace

String DownloadName(const String& componentFile) {
    return rtl::ChangeFileExt(componentFile, QStringLiteral(".tmp"));
}

void RemoveLeftoverDownloads(const QStringList& componentFiles) {
    for (const String& componentFile : componentFiles) {
        const String leftover = DownloadName(componentFile);
        if (!rtl::FileExists(leftover))
            continue;
        QFile file(leftover);
        if (file.remove())
            TDebug::log(QStringLiteral("Restant van een afgebroken download verwijderd: %s"),
                        {leftover}, String());
        else
            TDebug::log(QStringLiteral("Kan %s niet verwijderen: %s"),
                        {leftover, file.errorString()}, String());
    }
}

void RefuseDowngrade(const String& url, const String& download, const String& installed) {
    String newText, installedText;
    VersionNumber newVersion{}, installedVersion{};
    if (!ReadFileVersion(download, newText, newVersion) ||
        !ReadFileVersion(installed, installedText, installedVersion) ||
        !(newVersion < installedVersion))
        return;
    if (ReadKolvaSetting(QStringLiteral("ComponentAllowDowngrade"), QStringLiteral("0")) ==
        QStringLiteral("1")) {
        TDebug::log(QStringLiteral("Download %s: oudere versie %s dan de geïnstalleerde %s "
                                   "toegestaan door ComponentAllowDowngrade"),
                    {url, newText, installedText}, String());
        return;
    }
    Fail(QStringLiteral("Download %s geweigerd: oudere versie %s dan de geïnstalleerde %s"),
         {url, newText, installedText});
}

void InstallDownload(const String& fileName, const SignedDownload& download) {
    const String downloadName = download.fileName();
    try {
        if (!download.isFileAt(downloadName))
            Fail(
                QStringLiteral("Download %s is tijdens de controle vervangen; niets geïnstalleerd"),
                {downloadName});
        if (rtl::FileExists(fileName)) {
            try {
                MakeBackup(fileName, fileName + QStringLiteral(".bak"));
            } catch (const Exception& e) {
                Fail(QStringLiteral("Kan geen reservekopie maken van %s: %s"),
                     {fileName, e.Message()});
            }
        }
        // One step, so that the name that is run always holds either the old or the new file.
        if (std::rename(QFile::encodeName(downloadName).constData(),
                        QFile::encodeName(fileName).constData()) != 0)
            Fail(QStringLiteral("Kan %s niet plaatsen"), {fileName});
    } catch (...) {
        QFile::remove(downloadName);
        throw;
    }
}

} // namespace vantu
