#include "updater/u_VantuChecker.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "net/UpdateServer.h"
#include "platform/http/HttpClient.h"
#include "platform/os/CodeSignature.h"
#include "platform/os/Settings.h"
#include "platform/rtl/FileName.h"
#include "updater/SignedDownload.h"
#include "updater/VantuFiles.h"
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
// they could not be written or cannot be read back.
String StoredParams(const String& params, bool written) {
    String stored = params;
    if (written)
        TrySetting(QStringLiteral("Kan de instelling %s niet lezen: %s"), QStringLiteral("Params"),
                   [&stored](IVantuSettings& s) { stored = s.GetParams(); });
    return stored;
}

// A request that the server let stall, or that the user stopped, breaks off the whole check:
// nothing of it is installed or run.
bool BreaksOffTheCheck(const std::exception& e) {
    return dynamic_cast<const EHttpReadTimeout*>(&e) != nullptr ||
           dynamic_cast<const EHttpConnectTimeout*>(&e) != nullptr ||
           dynamic_cast<const EHttpAborted*>(&e) != nullptr;
}

// The most a component download may take: the setting ComponentMaxSize, in bytes.
qint64 ComponentMaxSize() {
    constexpr qint64 kShipped = qint64(1) << 30;
    bool ok = false;
    const qint64 bytes =
        ReadKolvaSetting(QStringLiteral("ComponentMaxSize"), QString::number(kShipped))
            .trimmed()
            .toLongLong(&ok);
    return ok && bytes > 0 ? bytes : kShipped;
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
    vantu::RemoveLeftoverDownloads({folder + kCurrentName, folder + kLegacyName});
    base_ = UpdateServerBase();
    // Only an installation that has nothing but the legacy generation stays with it; a first
    // installation gets the current generation alone.
    FvantuNew = rtl::FileExists(folder + kCurrentName) || !rtl::FileExists(folder + kLegacyName);
    const String localFile = folder + (FvantuNew ? kCurrentName : kLegacyName);

    maxSize_ = ComponentMaxSize();
    brokenOff_ = false;

    downloadStatusT status(3);
    if (rtl::FileExists(localFile) && IsUpToDate(localFile, base_ + kCurrentPath)) {
        status.setValue(2);
    } else if (!brokenOff_) {
        status.setURL(base_ + (FvantuNew ? kCurrentPath : kLegacyPath));
        status.setFilename(localFile);
        if (!rtl::FileExists(folder + QStringLiteral("NoVantuUpdate.txt"))) {
            DoStatus(DownloadText);
            if (UrlExists(base_ + kVersionPath) && !canceller_.Cancelled()) {
                TWaitThread* thread = nullptr;
                ExecuteAndWait(thread, &status, [this](void* data) {
                    Download(*static_cast<downloadStatusT*>(data));
                });
            }
        }
    }
    if (brokenOff_ || canceller_.Cancelled())
        status.setValue(0);
    DoStatus(String());
    if (canceller_.Cancelled())
        TDebug::log(QStringLiteral("Vantu-controle gestopt door de gebruiker"), String());
    TDebug::log(QStringLiteral("Vantu-controle: waarde %d"), {status.Value()}, String());

    StoreStartFlag(stNoFlag);
    if (status.Value() == 1)
        StartVantu(status.Filename(), QStringLiteral("/AUTO /INIT"));
    else if (status.Value() == 2 || status.Value() == 3)
        StartVantu(localFile, QStringLiteral("/AUTO"));
    return status.Value();
}

void VantuTesterT::StartVantu(const String& fileName, const String& params) {
    StoreStartFlag(stLoader);
    const String parameters = StoredParams(params, StoreParams(params));
    const bool noAdmin = TUtility::HasParameter(QStringLiteral("NOADMIN"));
    TDebug::log(
        QStringLiteral("Vantu wordt gestart: \"%s\" %s%s"),
        {fileName, parameters, noAdmin ? QStringLiteral(" (zonder beheerdersrechten)") : String()},
        String());
    if (noAdmin)
        TUtility::WinExec(fileName, parameters, SW_SHOW);
    else
        TUtility::WinExecElevated(fileName, parameters, SW_SHOW);
    WaitForVantu();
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
    if (!BreaksOffTheCheck(e))
        return;
    brokenOff_ = true;
    TDebug::log(QStringLiteral("Vantu-controle afgebroken bij %s: %s"),
                {URL, String::fromUtf8(e.what())}, String());
}

bool VantuTesterT::UrlExists(const String& URL) {
    try {
        QBuffer body;
        body.open(QIODevice::WriteOnly);
        Request([&](THttpClient& client) { client.Get(URL, body); });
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

// Fetches `url` into `target` and keeps it only when its signature holds; raises otherwise,
// with `target` removed.
void VantuTesterT::FetchVerified(const String& url, const String& target) {
    try {
        os::SignatureCheck check;
        {
            SignedDownload file(target);
            try {
                if (!file.open())
                    throw Exception(file.errorString());
                Request([&](THttpClient& client) { client.Get(url, file); });
                if (!file.finish())
                    throw Exception(file.errorString());
            } catch (const std::exception& e) {
                TDebug::log(QStringLiteral("Download %s mislukt: %s"),
                            {url, String::fromUtf8(e.what())}, String());
                throw;
            }
            check = file.verify(os::ComponentSignaturePolicy());
        }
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
        // Windows runs any file; here the component needs its execute bits.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther);
    } catch (...) {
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
            FetchVerified(base_ + kCurrentPath, currentDownload);
            vantu::InstallDownload(current, currentDownload);
        }
        FetchVerified(Status.URL(), download);
        vantu::RefuseDowngrade(Status.URL(), download, Status.Filename());
        vantu::InstallDownload(Status.Filename(), download);
        Status.setValue(1);
    } catch (...) {
        // Any failure leaves the value at 0.
    }
    if (Status.Value() == 0 && QFile::exists(download))
        QFile::remove(download);
}

void VantuTesterT::WaitForVantu() {
    while (!canceller_.Cancelled() && TUtility::IsAnyProcess(ProcessNames)) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(kWaitStep);
    }
}
