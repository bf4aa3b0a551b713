#include "updater/u_VantuChecker.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "net/UpdateServer.h"
#include "platform/http/HttpClient.h"
#include "platform/os/code_signature.h"
#include "platform/rtl/FileName.h"
#include "updater/WaitThreads.h"
#include "updater/u_VantuPrep.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const String kCurrentName = QStringLiteral("vantu2011.exe");
const String kLegacyName = QStringLiteral("vantu2006.exe");
const String kVersionPath = QStringLiteral("/software/vantu/versie.txt");
const String kCurrentPath = QStringLiteral("/software/vantu/vantu2011.exe");
const String kLegacyPath = QStringLiteral("/software/vantu/vantu2006.exe");
constexpr auto kWaitStep = std::chrono::milliseconds(250);

// Replaces `to` by `from` in one step, so that `to` is always either the old or the new file.
bool ReplaceFile(const String& from, const String& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RemoveIfPresent(const String& fileName) {
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw Exception(QStringLiteral("kan ") + fileName + QStringLiteral(" niet verwijderen"));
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
    FvantuNew = rtl::FileExists(folder + kCurrentName);
    const String localFile = folder + (FvantuNew ? kCurrentName : kLegacyName);

    downloadStatusT status(3);
    if (rtl::FileExists(localFile) && IsUpToDate(localFile, base_ + kCurrentPath)) {
        status.setValue(2);
    } else {
        status.setURL(base_ + (FvantuNew ? kCurrentPath : kLegacyPath));
        status.setFilename(localFile);
        if (!rtl::FileExists(folder + QStringLiteral("NoVantuUpdate.txt"))) {
            DoStatus(DownloadText);
            if (UrlExists(base_ + kVersionPath)) {
                TWaitThread* thread = nullptr;
                ExecuteAndWait(thread, &status, [this](void* data) {
                    Download(*static_cast<downloadStatusT*>(data));
                });
            }
        }
    }
    DoStatus(String());
    TDebug::log(QStringLiteral("Vantu-controle: waarde %d"), {status.Value()}, String());

    VantuSettings()->SetStartFlag(stNoFlag);
    if (status.Value() == 1)
        StartVantu(status.Filename(), QStringLiteral("/AUTO /INIT"));
    else if (status.Value() == 2 || status.Value() == 3)
        StartVantu(localFile, QStringLiteral("/AUTO"));
    return status.Value();
}

void VantuTesterT::StartVantu(const String& fileName, const String& params) {
    VantuSettings()->SetStartFlag(stLoader);
    VantuSettings()->SetParams(params);
    const String parameters = VantuSettings()->GetParams();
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
    VantuSettings()->SetStartFlag(stNoFlag);
    VantuSettings()->SetParams(String());
}

bool VantuTesterT::UrlExists(const String& URL) {
    try {
        THttpClient client;
        QBuffer body;
        body.open(QIODevice::WriteOnly);
        client.Get(URL, body);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool VantuTesterT::IsUpToDate(const String& FileName, const String& URL) {
    try {
        THttpClient client;
        client.Head(URL);
        return client.ResponseCode() == 200 &&
               quint32(client.ContentLength()) == quint32(TUtility::GetFileSize(FileName));
    } catch (const std::exception&) {
        return false;
    }
}

// Fetches `url` into `target` and keeps it only when its signature holds; raises otherwise,
// with `target` removed.
void VantuTesterT::FetchVerified(THttpClient& client, const String& url, const String& target) {
    try {
        {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(file.errorString());
            client.Get(url, file);
            if (!file.flush())
                throw Exception(file.errorString());
        }
        const os::SignatureCheck check =
            os::VerifyCodeSignature(target, os::ComponentSignaturePolicy());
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

void VantuTesterT::Download(downloadStatusT& Status) {
    Status.setValue(0);
    const String download = rtl::ChangeFileExt(Status.Filename(), QStringLiteral(".tmp"));
    try {
        THttpClient client;
        RemoveIfPresent(download);
        if (!FvantuNew) {
            // Never under the name that is run before its signature holds.
            const String current = ProgramFolder() + kCurrentName;
            const String currentDownload = rtl::ChangeFileExt(current, QStringLiteral(".tmp"));
            RemoveIfPresent(currentDownload);
            FetchVerified(client, base_ + kCurrentPath, currentDownload);
            if (!ReplaceFile(currentDownload, current)) {
                QFile::remove(currentDownload);
                throw Exception(QStringLiteral("kan ") + current +
                                QStringLiteral(" niet plaatsen"));
            }
        }
        FetchVerified(client, Status.URL(), download);
        Status.setValue(1);
    } catch (...) {
        // Any failure leaves the value at 0.
    }
    if (Status.Value() == 1)
        Install(Status.Filename(), download);
    else if (QFile::exists(download))
        QFile::remove(download);
}

// The verified download takes the installed file's place by a rename, after the installed file
// has been copied to the backup; without an installed file there is nothing to back up.
void VantuTesterT::Install(const String& fileName, const String& download) {
    if (rtl::FileExists(fileName)) {
        const String backup = fileName + QStringLiteral(".bak");
        if (QFile::exists(backup))
            QFile::remove(backup);
        if (!QFile::copy(fileName, backup))
            return;
    }
    if (!ReplaceFile(download, fileName))
        TDebug::log(QStringLiteral("Kan %s niet plaatsen"), {fileName}, String());
}

void VantuTesterT::WaitForVantu() {
    const auto running = [] {
        for (const String& name : ProcessNames)
            if (TUtility::IsProcess(name))
                return true;
        return false;
    };
    while (running()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(kWaitStep);
    }
}
