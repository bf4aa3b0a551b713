#pragma once
// TfrmMain: the loader's splash window, which also runs the start-up sequence: the connectivity
// decision, the component check, the start of the core application and the close.

#include "net/u_InternetTester.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <functional>

// How the loader ended, as its exit status reports it.
enum class TLoaderExit {
    leCoreStarted = 0,    // the core application was started
    leFailed = 1,         // the start-up sequence ended on an error ("Fout bij uitvoeren!")
    leCoreNotStarted = 2, // the shell refused to start the core application
    leStopped = 3,        // closed before the core application was started
};

// The private message that starts the sequence once the window is up (WM_USER + 150).
inline constexpr unsigned WM_LOADER_START = 0x0496;

class VantuTesterT;

class TfrmMain : public TForm {
    Q_OBJECT
    Q_CLASSINFO("Unit", "fMain")
public:
    // Seams for the connectivity test and the component check, for tests that script their
    // answers. Without them the window runs its own InternetTesterT against the update server
    // and its own VantuTesterT. The check blocks until the component is up to date and has run,
    // reporting progress through VantuStatus.
    using TConnectionTest = std::function<TestResultaatT()>;
    using TComponentCheck = std::function<void(TfrmMain& owner)>;

    // Builds the window and its controls and runs FormCreate, which posts WM_LOADER_START.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setConnectionTest(TConnectionTest test) { FConnectionTest = std::move(test); }
    void setComponentCheck(TComponentCheck check) { FComponentCheck = std::move(check); }

    // The component check's status callback: shows `Msg` in lblStatus and lets the window
    // paint it before the check goes on.
    void VantuStatus(QObject* Sender, const String& Msg);

    // The outcome so far; leStopped until the sequence has started the core or failed.
    TLoaderExit ExitCode() const { return FExitCode; }

    // The controls, in stacking order from the bottom (owned by the window).
    TPanel* Panel1;
    TImage* imgLogo;
    TLabel* Label1;
    TLabel* lblTest;
    TLabel* lblLoading;
    TLabel* lblStatus;
    TSpeedButton* btnExit;

protected:
    void Dispatch(TMessage& message) override;

private:
    void CreateControls();
    void FormCreate(QObject* Sender);
    String GetProductName();
    void WMLoaderStart(TMessage& Message);
    void CheckForUpdates();
    TestResultaatT TestConnection();
    void StartCore();
    void CheckVantu();
    void btnExitClick(QObject* Sender);
    void imgLogoDblClick(QObject* Sender);

    bool FInternetBeschikbaar = false;
    TLoaderExit FExitCode = TLoaderExit::leStopped;
    InternetTesterT* FTest = nullptr; // owned by the window once the test has been made
    VantuTesterT* FVantu = nullptr;   // the component check while it runs
    TConnectionTest FConnectionTest;
    TComponentCheck FComponentCheck;
};
