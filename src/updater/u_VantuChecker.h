#pragma once
// VantuTesterT: brings the companion component Vantu up to date from the update web server and
// runs it. The installed file counts as current when it has exactly the size the server
// announces for its vantu2011.exe; a differing one is downloaded on a worker thread, installed
// only when its code signature is valid for the expected publisher (platform/os/
// CodeSignature.h) and it is not an older version than the installed one, and the previous
// file kept as "<file>.bak" (no backup, no update). A first installation gets the current
// generation only. The component is then started with "/AUTO /INIT" after an update, "/AUTO"
// otherwise, and the check returns once no component process runs any more.

#include "platform/rtl/Component.h"
#include "updater/RequestCanceller.h"

#include <functional>
#include <memory>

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

    // Stops a running check from an event handler (the user's X button): the request or
    // download in progress is aborted, nothing half-written stays, nothing more is installed or
    // run, and the wait for a running component ends. The check then returns value 0.
    void Cancel();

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
    bool UrlExists(const String& URL);
    bool IsUpToDate(const String& FileName, const String& URL);
    void Download(downloadStatusT& Status);
    void FetchVerified(const String& url, const String& target);
    void StartVantu(const String& fileName, const String& params);
    void WaitForVantu();

    StatusEventT FOnStatus;
    bool FvantuNew = false; // the current generation is (to be) installed
    String programFolder_;
    String base_;
    qint64 maxSize_ = 0;
    bool brokenOff_ = false; // a request stalled or was stopped: nothing is installed or run
    TRequestCanceller canceller_;
};
