#include "updater/u_VantuChecker.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "net/UpdateServer.h"
#include "platform/http/HttpClient.h"
#include "platform/os/FileOps.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/FileName.h"
#include "platform/signing/CodeSignature.h"
#include "updater/ComponentRun_p.h"
#include "updater/FolderTrust.h"
#include "updater/SignedDownload.h"
#include "updater/VantuFiles_p.h"
#include "updater/WaitThreads.h"
#include "updater/u_VantuPrep.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <functional>
#include <thread>

namespace {

const String kCurrentName = QStringLiteral("vantu2011.exe");
const String kLegacyName = QStringLiteral("vantu2006.exe");
const String kVersionPath = QStringLiteral("/software/vantu/versie.txt");
const String kCurrentPath = QStringLiteral("/software/vantu/vantu2011.exe");
const String kLegacyPath = QStringLiteral("/software/vantu/vantu2006.exe");
constexpr auto kWaitStep = std::chrono::milliseconds(250);

void RemoveIfPresent(const String& fileName) {
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw Exception(QStringLiteral("kan ") + fileName + QStringLiteral(" niet verwijderen"));
}

// The component's bookkeeping in the registry must never stop the check, since the loader skips
// the core when the check raises: a setting that cannot be written or read is logged and the
// check goes on. True when `access` succeeded.
bool TrySetting(const String& failureText, const String& name,
                const std::function<void(IVantuSettings&)>& access) {
    try {
        access(*VantuSettings());
        return true;
    } catch (const std::exception& e) {
        TDebug::log(failureText, {name, QString::fromUtf8(e.what())}, String());
        return false;
    }
}

bool StoreSetting(const String& name, const std::function<void(IVantuSettings&)>& write) {
    return TrySetting(QStringLiteral("Kan de instelling %s niet schrijven: %s"), name, write);
}

void StoreStartFlag(TVantuStartFlag flag) {
    StoreSetting(QStringLiteral("State"), [flag](IVantuSettings& s) { s.SetStartFlag(flag); });
}

bool StoreParams(const String& params) {
    return StoreSetting(QStringLiteral("Params"),
                        [&params](IVantuSettings& s) { s.SetParams(params); });
}

// The parameters as the registry holds them now; `params`, what was meant to be there, when
// they could not be written or cannot be read back. A user hive that cannot be created takes
// the write without a word and then reads empty: the component still gets its parameters.
String StoredParams(const String& params, bool written) {
    String stored = params;
    if (written)
        TrySetting(QStringLiteral("Kan de instelling %s niet lezen: %s"), QStringLiteral("Params"),
                   [&stored](IVantuSettings& s) { stored = s.GetParams(); });
    return stored.isEmpty() ? params : stored;
}

// A request that the server let stall, or that the user stopped, breaks off the whole check:
// nothing more is asked of the server.
bool BreaksOffTheCheck(const std::exception& e) {
    return dynamic_cast<const EHttpReadTimeout*>(&e) != nullptr ||
           dynamic_cast<const EHttpConnectTimeout*>(&e) != nullptr ||
           dynamic_cast<const EHttpAborted*>(&e) != nullptr;
}

// The most a component download may take: the setting ComponentMaxSize, in bytes.
qint64 ComponentMaxSize() {
    return ReadKolvaCount(QStringLiteral("ComponentMaxSize"), qint64(1) << 30);
}

} // namespace

const String VantuTesterT::DownloadText =
    QStringLiteral("Een moment geduld a.u.b., er worden nieuwe applicatie onderdelen gedownload.");

const QStringList VantuTesterT::ProcessNames = {
    QStringLiteral("Vantu2006.exe"), QStringLiteral("Vantu2009.exe"),
    QStringLiteral("Vantu2010.exe"), QStringLiteral("Vantu2011.exe"), QStringLiteral("Vantu.exe")};

VantuTesterT::VantuTesterT(QObject* AOwner) : TComponent(AOwner) {}

VantuTesterT::~VantuTesterT() = default;

String VantuTesterT::ProgramFolder() const {
    return programFolder_.isEmpty() ? TUtility::AppRoot()
                                    : rtl::IncludeTrailingPathDelimiter(programFolder_);
}

void VantuTesterT::DoStatus(const String& Msg) {
    if (FOnStatus)
        FOnStatus(this, Msg);
}

int VantuTesterT::CheckVantuVersion(bool CheckOnline) {
    Q_UNUSED(CheckOnline);
    const String folder = ProgramFolder();
    base_ = UpdateServerBase();
    // Only an installation that has nothing but the legacy generation stays with it; a first
    // installation gets the current generation alone.
    FvantuNew = rtl::FileExists(folder + kCurrentName) || !rtl::FileExists(folder + kLegacyName);
    const String localFile = folder + (FvantuNew ? kCurrentName : kLegacyName);

    maxSize_ = ComponentMaxSize();
    brokenOff_ = false;
    outcome_ = TVantuOutcome::voNotDownloaded;

    downloadStatusT status(3);
    const QStringList componentFiles{folder + kCurrentName, folder + kLegacyName};
    if (const String why = vantu::UntrustedPlace(folder, componentFiles); !why.isEmpty()) {
        TDebug::log(QStringLiteral("Vantu wordt niet bijgewerkt en niet gestart: %s"), {why},
                    String());
        status.setValue(0);
        outcome_ = TVantuOutcome::voUntrusted;
    } else if (MayUpdateFolder(folder)) {
        vantu::RemoveLeftoverDownloads(componentFiles);
        Compare(status, localFile);
    }
    DoStatus(String());
    if (canceller_.Cancelled())
        TDebug::log(QStringLiteral("Vantu-controle gestopt door de gebruiker"), String());
    TDebug::log(QStringLiteral("Vantu-controle: waarde %d"), {status.Value()}, String());

    StoreStartFlag(stNoFlag);
    if (status.Value() == 1)
        StartVantu(status.Filename(), QStringLiteral("/AUTO /INIT"));
    else if ((status.Value() == 2 || status.Value() == 3) && runner_ == TVantuRunner::vrLoader)
        StartVantu(localFile, QStringLiteral("/AUTO"));
    return status.Value();
}

bool VantuTesterT::MayUpdateFolder(const String& folder) const {
    if (runner_ == TVantuRunner::vrService ||
        os::CheckWriteAccess(folder) == os::WriteAccess::Allowed)
        return true;
    TDebug::log(QStringLiteral("De component in %s wordt bijgewerkt door de systeemdienst "
                               "kolva-update; deze gebruiker downloadt niets en start wat er "
                               "geïnstalleerd is"),
                {folder}, String());
    return false;
}

// A size check or probe that stalled or was stopped is a failed fetch of the version file: the
// installed component is run as it is. Only the download itself can end in value 0.
void VantuTesterT::Compare(downloadStatusT& Status, const String& localFile) {
    if (rtl::FileExists(localFile)) {
        if (IsUpToDate(localFile, base_ + kCurrentPath)) {
            Status.setValue(2);
            outcome_ = TVantuOutcome::voUpToDate;
            return;
        }
        if (brokenOff_) {
            outcome_ = TVantuOutcome::voNoServer;
            return;
        }
    }
    Status.setURL(base_ + (FvantuNew ? kCurrentPath : kLegacyPath));
    Status.setFilename(localFile);
    if (rtl::FileExists(ProgramFolder() + QStringLiteral("NoVantuUpdate.txt")))
        return;
    DoStatus(DownloadText);
    if (!UrlExists(base_ + kVersionPath) || canceller_.Cancelled()) {
        outcome_ = TVantuOutcome::voNoServer;
        return;
    }
    TWaitThread* thread = nullptr;
    ExecuteAndWait(thread, &Status,
                   [this](void* data) { Download(*static_cast<downloadStatusT*>(data)); });
    outcome_ = Status.Value() == 1 ? TVantuOutcome::voInstalled : TVantuOutcome::voDownloadFailed;
}

void VantuTesterT::StartVantu(const String& fileName, const String& params) {
    StoreStartFlag(stLoader);
    const String parameters = StoredParams(params, StoreParams(params));
    // The service runs as root already; a user's loader notes a start without elevation.
    const bool service = runner_ == TVantuRunner::vrService;
    const bool noAdmin = !service && TUtility::HasParameter(QStringLiteral("NOADMIN"));
    TDebug::log(
        QStringLiteral("Vantu wordt gestart: \"%s\" %s%s"),
        {fileName, parameters, noAdmin ? QStringLiteral(" (zonder beheerdersrechten)") : String()},
        String());
    if (service) {
        vantu::RunComponentBounded(fileName, parameters, vantu::ComponentRunTimeout());
    } else {
        if (noAdmin)
            TUtility::WinExec(fileName, parameters, SW_SHOW);
        else
            TUtility::WinExecElevated(fileName, parameters, SW_SHOW);
        WaitForVantu();
    }
    StoreStartFlag(stNoFlag);
    StoreParams(String());
}

void VantuTesterT::Cancel() {
    canceller_.Cancel();
}

void VantuTesterT::Request(const std::function<void(THttpClient&)>& call) {
    THttpClient client;
    ConfigureUpdateClient(client);
    client.setMaxBodySize(maxSize_);
    const TRequestCanceller::Registration registered(canceller_, client);
    call(client);
}

void VantuTesterT::NoteFailedRequest(const String& URL, const std::exception& e) {
    if (!BreaksOffTheCheck(e)) {
        TDebug::log(QStringLiteral("Vantu-controle: %s mislukt: %s"), {URL, RequestFailure(URL, e)},
                    String());
        return;
    }
    brokenOff_ = true;
    TDebug::log(QStringLiteral("Vantu-controle afgebroken bij %s: %s"),
                {URL, RequestFailure(URL, e)}, String());
}

// The version file only shows that downloads are possible; its content is never used, so no
// more than its first bytes are taken, however much the server sends. A body larger than that
// is an answer all the same.
bool VantuTesterT::UrlExists(const String& URL) {
    constexpr qint64 kProbeBytes = 64 * 1024;
    try {
        QBuffer body;
        body.open(QIODevice::WriteOnly);
        Request([&](THttpClient& client) {
            client.setMaxBodySize(kProbeBytes);
            client.Get(URL, body);
        });
        return true;
    } catch (const EHttpBodyTooLarge&) {
        return true;
    } catch (const std::exception& e) {
        NoteFailedRequest(URL, e);
        return false;
    }
}

bool VantuTesterT::IsUpToDate(const String& FileName, const String& URL) {
    try {
        bool same = false;
        Request([&](THttpClient& client) {
            client.Head(URL);
            same = client.ResponseCode() == 200 &&
                   quint32(client.ContentLength()) == quint32(TUtility::GetFileSize(FileName));
        });
        return same;
    } catch (const std::exception& e) {
        NoteFailedRequest(URL, e);
        return false;
    }
}

// Fetches `url` into `target`, a file this check creates afresh, and keeps it only when its
// signature holds; raises otherwise, with `target` removed. The file stays open in the download
// returned, so that what is installed can be checked to be the very file that was verified.
std::unique_ptr<SignedDownload> VantuTesterT::FetchVerified(const String& url,
                                                            const String& target) {
    auto file = std::make_unique<SignedDownload>(target);
    try {
        try {
            if (!file->open())
                throw Exception(file->errorString());
            Request([&](THttpClient& client) { client.Get(url, *file); });
            if (!file->finish())
                throw Exception(file->errorString());
        } catch (const std::exception& e) {
            TDebug::log(QStringLiteral("Download %s mislukt: %s"), {url, RequestFailure(url, e)},
                        String());
            throw;
        }
        const os::SignatureCheck check = file->verify(os::ComponentSignaturePolicy());
        if (check.timestamp.isValid())
            TDebug::log(
                QStringLiteral("Handtekening van %s gecontroleerd op het tijdstip van de "
                               "tijdstempel, %s"),
                {url, check.timestamp.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss 'UTC'"))},
                String());
        else if (!check.timestampReason.isEmpty())
            TDebug::log(QStringLiteral("Tijdstempel van %s genegeerd: %s"),
                        {url, check.timestampReason}, String());
        if (!check.valid()) {
            TDebug::log(QStringLiteral("Download %s geweigerd: %s"), {url, check.reason}, String());
            throw Exception(check.reason);
        }
        TDebug::log(QStringLiteral("Handtekening van %s aanvaard: ondertekend door %s, certificaat "
                                   "geldig tot %s"),
                    {url, check.signer,
                     check.signerNotAfter.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss 'UTC'"))},
                    String());
        // Windows runs any file; here the component needs its execute bits.
        if (!file->makeExecutable())
            throw Exception(file->errorString());
        return file;
    } catch (...) {
        const bool created = file->isOpen();
        file.reset();
        if (created)
            QFile::remove(target);
        throw;
    }
}

// Value 1 only once the verified download is in place; anything that stops it short leaves 0
// and no download behind.
void VantuTesterT::Download(downloadStatusT& Status) {
    Status.setValue(0);
    const String download = vantu::DownloadName(Status.Filename());
    try {
        RemoveIfPresent(download);
        if (!FvantuNew) {
            // Never under the name that is run before its signature holds.
            const String current = ProgramFolder() + kCurrentName;
            const String currentDownload = vantu::DownloadName(current);
            RemoveIfPresent(currentDownload);
            vantu::InstallDownload(base_ + kCurrentPath, current,
                                   *FetchVerified(base_ + kCurrentPath, currentDownload));
        }
        vantu::InstallDownload(Status.URL(), Status.Filename(),
                               *FetchVerified(Status.URL(), download));
        Status.setValue(1);
    } catch (...) {
        // Any failure leaves the value at 0.
    }
    if (Status.Value() == 0 && QFile::exists(download))
        QFile::remove(download);
}

void VantuTesterT::WaitForVantu() {
    while (TUtility::IsAnyProcess(ProcessNames)) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(kWaitStep);
    }
}
