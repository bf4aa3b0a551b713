/*
 * Puts a fetched component file in the place of the installed one, or refuses it. InstallDownload
 * drives the work: it checks that the download's name still holds the verified file, compares the
 * identities of both files, copies the installed one aside and renames the download over it. That
 * order matters, since nothing in the program folder but the download has changed until both
 * refusal checks have passed. Each step reports trouble by throwing, and one outer handler deletes
 * the download and passes the exception on.
 */
#include "foundation/Debug.h"
#include "platform/os/ErrorText.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "updater/ComponentIdentity.h"
#include "updater/SignedDownload.h"
#include "updater/VantuFiles_p.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>

namespace vantu {
namespace {

using VersionNumber = std::array<quint16, 4>;

// Logs before throwing because VantuTesterT::Download swallows what it catches: the log line is
// then the only trace of the reason.
[[noreturn]] void Fail(const String& fmt, const TVarRecs& args) {
    const String message = Format(fmt, args);
    TDebug::log(message, String());
    throw Exception(message);
}

// Throws without logging; InstallDownload catches the error and passes it to Fail, which adds the
// file name and logs it.
void MakeBackup(const String& fileName, const String& backup) {
    QFile old(backup);
    // QFile::copy does not overwrite, so an earlier backup has to go first; a missing one is no
    // error.
    if (QFileInfo::exists(backup) && !old.remove())
        throw Exception(os::FileErrorText(old));
    QFile installed(fileName);
    if (!installed.copy(backup))
        throw Exception(os::FileErrorText(installed));
}

// The download must call itself the component asked for; a file without a version resource
// says nothing of itself and is refused, whatever is installed.
void RefuseForeign(const String& url, const ComponentIdentity& offered,
                   const ComponentIdentity& installed, const String& fileName) {
    const String wanted = rtl::ExtractFileName(fileName);
    if (!offered.hasVersionResource) {
        // Chooses the message only: both branches end in Fail.
        if (!installed.fileVersion.isEmpty())
            Fail(QStringLiteral("Download %s geweigerd: geen versie-informatie, de "
                                "geïnstalleerde %s heeft versie %s"),
                 {url, wanted, installed.fileVersion});
        Fail(QStringLiteral("Download %s geweigerd: geen versie-informatie die het bestand als %s "
                            "van %s aanduidt"),
             {url, wanted, ComponentProductName});
    }
    if (!offered.NamesFile(fileName))
        Fail(QStringLiteral("Download %s geweigerd: het noemt zich '%s' in plaats van '%s'"),
             {url, offered.fileName, wanted});
    if (!offered.NamesProduct())
        Fail(QStringLiteral("Download %s geweigerd: product '%s' in plaats van '%s'"),
             {url, offered.productName, ComponentProductName});
}

// Only the file versions are compared, and only when the installed one can be read: a download
// whose version cannot be read is refused, an older one unless ComponentAllowDowngrade is "1".
void RefuseOlder(const String& url, const ComponentIdentity& offered,
                 const ComponentIdentity& installed) {
    VersionNumber offeredVersion{}, installedVersion{};
    // With no readable installed version, as on a first installation, there is nothing to compare
    // and the download passes.
    if (!installed.ReadVersion(installedVersion))
        return;
    if (!offered.ReadVersion(offeredVersion))
        Fail(QStringLiteral("Download %s geweigerd: onleesbare versie '%s' naast de "
                            "geïnstalleerde %s"),
             {url, offered.fileVersion, installed.fileVersion});
    if (!(offeredVersion < installedVersion))
        return;
    if (ReadKolvaSetting(QStringLiteral("ComponentAllowDowngrade"), QStringLiteral("0")) ==
        QStringLiteral("1")) {
        TDebug::log(QStringLiteral("Download %s: oudere versie %s dan de geïnstalleerde %s "
                                   "toegestaan door ComponentAllowDowngrade"),
                    {url, offered.fileVersion, installed.fileVersion}, String());
        return;
    }
    Fail(QStringLiteral("Download %s geweigerd: oudere versie %s dan de geïnstalleerde %s"),
         {url, offered.fileVersion, installed.fileVersion});
}

} // namespace

String DownloadName(const String& componentFile) {
    // Changing only the extension keeps the download in the component's own folder, which the
    // rename in InstallDownload relies on: std::rename does not move files between file systems.
    return rtl::ChangeFileExt(componentFile, QStringLiteral(".tmp"));
}

void RemoveLeftoverDownloads(const QStringList& componentFiles) {
    for (const String& componentFile : componentFiles) {
        const String leftover = DownloadName(componentFile);
        if (!rtl::FileExists(leftover))
            continue;
        QFile file(leftover);
        // A failed removal is only logged, and the loop goes on to the next file.
        if (file.remove())
            TDebug::log(QStringLiteral("Restant van een afgebroken download verwijderd: %s"),
                        {leftover}, String());
        else
            TDebug::log(QStringLiteral("Kan %s niet verwijderen: %s"),
                        {leftover, os::FileErrorText(file)}, String());
    }
}

void InstallDownload(const String& url, const String& fileName, const SignedDownload& download) {
    const String downloadName = download.fileName();
    try {
        if (!download.isFileAt(downloadName))
            Fail(
                QStringLiteral("Download %s is tijdens de controle vervangen; niets geïnstalleerd"),
                {downloadName});
        const ComponentIdentity offered = ReadComponentIdentity(downloadName);
        const ComponentIdentity installed = ReadComponentIdentity(fileName);
        RefuseForeign(url, offered, installed, fileName);
        RefuseOlder(url, offered, installed);
        if (rtl::FileExists(fileName)) {
            try {
                // A copy, not a rename, so that `fileName` stays present while the backup is made.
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
        // Reached from every failure above, including a Fail in the inner handler. The result of
        // the removal is ignored, so the caller gets the original exception.
        QFile::remove(downloadName);
        throw;
    }
}

} // namespace vantu
