#pragma once
// VantuTesterT: brings the companion component Vantu up to date from the update web server and
// runs it. The installed file counts as current when it has exactly the size the server
// announces for its vantu2011.exe; a differing one is downloaded on a worker thread, installed
// only when its code signature is valid for the expected publisher (platform/signing/
// CodeSignature.h) and it is not an older version than the installed one, and the previous
// file kept as "<file>.bak" (no backup, no update). A first installation gets the current
// generation only. The component is then started with "/AUTO /INIT" after an update, "/AUTO"
// otherwise, and the check returns once no component process runs any more.
//
// A machine-wide installation is kept current by the system service (Kolva.exe
// --component-update, run by root): the loader of a user who cannot write the program folder
// downloads nothing and runs what is installed.

#include "platform/rtl/Component.h"
#include "updater/RequestCanceller.h"

#include <functional>
#include <memory>

class SignedDownload;
class THttpClient;

// The state of one check.
class downloadStatusT {
public:
    // Value: 3 nothing attempted, 2 up to date, 1 updated, 0 download failed (nothing is run).
    explicit downloadStatusT(int AState) : _State(AState) {}

    // Full name of the installed component file that a download replaces.
    const String& Filename() const { return _Filename; }
    void setFilename(const String& value) { _Filename = value; }
    // Address of the file to download.
    const String& URL() const { return _URL; }
    void setURL(const String& value) { _URL = value; }
    int Value() const { return _State; }
    void setValue(int value) { _State = value; }

private:
    String _Filename;
    String _URL;
    int _State;
};

// Why a check ended with its value: the value alone does not tell a download that was switched
// off from a server that could not be reached.
enum class TVantuOutcome {
    voUpToDate,       // value 2: the installed file has the server's size
    voInstalled,      // value 1: a verified download is in place
    voNotDownloaded,  // value 3: NoVantuUpdate.txt, or the folder is the system service's to keep
    voNoServer,       // value 3: the size check or the version file failed, stalled or was stopped
    voDownloadFailed, // value 0: the download failed, was refused or was stopped
    voUntrusted,      // value 0: another user could change the folder or the component
};

// Who runs the check, which decides what is started afterwards and how long it is waited for.
enum class TVantuRunner {
    // The user's loader: starts the component after every check that leaves one to run, and
    // waits until no component process runs at all.
    vrLoader,
    // The system service: starts only a component it has just installed, directly (it runs as
    // root already), and waits for that process alone, at most ComponentRunTimeout seconds.
    vrService,
};

// A status text for the user; an empty text clears it.
using StatusEventT = std::function<void(QObject* Sender, const String& Msg)>;

class VantuTesterT : public TComponent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "u_VantuChecker")
public:
    // The status text while a download runs.
    static const String DownloadText;
    // The names of component processes waited for, in the order tested.
    static const QStringList ProcessNames;

    // Owned by `AOwner`, which releases it; OnStatus unassigned.
    explicit VantuTesterT(QObject* AOwner = nullptr);
    ~VantuTesterT() override;

    const StatusEventT& OnStatus() const { return FOnStatus; }
    void setOnStatus(StatusEventT event) { FOnStatus = std::move(event); }

    // The whole check, download, start and wait; returns once the component has finished. Main
    // thread only: it handles the application's events while it waits. Network and file
    // trouble end in the outcome code, which it returns (see downloadStatusT::Value); registry
    // trouble with the component's settings is logged and passed over. What OnStatus raises
    // reaches the caller. `CheckOnline` changes nothing.
    int CheckVantuVersion(bool CheckOnline = true);

    // Stops a running check from an event handler (the user's X button): the request in
    // progress is aborted and nothing more is fetched. A stopped download leaves nothing
    // half-written and value 0 (nothing is run); a stopped size check or version-file probe
    // counts as a failed one (value 3). The wait for a running component is not cut short.
    void Cancel();

    // How the last check ended; voNotDownloaded before the first.
    TVantuOutcome Outcome() const { return outcome_; }

    TVantuRunner Runner() const { return runner_; }
    void setRunner(TVantuRunner runner) { runner_ = runner; }

    // The folder holding the component files and "NoVantuUpdate.txt": TUtility::AppRoot() unless
    // set (with a trailing PathDelim) for an installation elsewhere.
    String ProgramFolder() const;
    void setProgramFolder(const String& folder) { programFolder_ = folder; }

private:
    // Makes one request of the check: `call` gets a client prepared for the update server (proxy,
    // time-outs, the size bound) that Cancel can stop.
    void Request(const std::function<void(THttpClient&)>& call);
    // Logs a request that stalled or was stopped, and breaks off the check for it.
    void NoteFailedRequest(const String& URL, const std::exception& e);
    void DoStatus(const String& Msg);
    // The size check and, when the sizes differ, the download; sets `Status` and outcome_.
    void Compare(downloadStatusT& Status, const String& localFile);
    // False, logged, when this user cannot write the program folder: the system service keeps
    // it current.
    bool MayUpdateFolder(const String& folder) const;
    bool UrlExists(const String& URL);
    bool IsUpToDate(const String& FileName, const String& URL);
    void Download(downloadStatusT& Status);
    std::unique_ptr<SignedDownload> FetchVerified(const String& url, const String& target);
    void StartVantu(const String& fileName, const String& params);
    void WaitForVantu();

    StatusEventT FOnStatus;
    bool FvantuNew = false; // the current generation is (to be) installed
    String programFolder_;
    String base_;
    qint64 maxSize_ = 0;
    bool brokenOff_ = false; // a request stalled or was stopped: nothing more is asked
    TVantuOutcome outcome_ = TVantuOutcome::voNotDownloaded;
    TVantuRunner runner_ = TVantuRunner::vrLoader;
    TRequestCanceller canceller_;
};
