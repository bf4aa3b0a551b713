#include "loader/fMain.h"

#include "database/DatabaseConnectie.h"
#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "loader/ConnectionReason.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/os/Shell.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "updater/u_VantuChecker.h"

#include <QScopeGuard>
#include <memory>

// Registers the embedded resources explicitly, which Qt needs when they are linked in from a
// static library. Q_INIT_RESOURCE cannot be used inside a namespace, hence a static function
// outside the unnamed one.
static void initLoaderResources() {
    Q_INIT_RESOURCE(loader);
}

namespace {

const String kCoreName = QStringLiteral("KolvaCore.exe");
// MB_OK, the stop icon, brought to the foreground, kept on top.
constexpr unsigned kFailureBoxFlags = MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | MB_TOPMOST;

TFont arial(int height, const TColor& color, TFontCharset charset = DEFAULT_CHARSET) {
    return TFont{QStringLiteral("Arial"), height, color, charset};
}

TLabel* makeLabel(QWidget* parent, const char* name, const QRect& bounds, const TFont& font,
                  TTextLayout layout, bool autoSize) {
    auto* label = new TLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    label->setAutoSize(autoSize);
    label->setFont(font);
    label->setTransparent(true);
    label->setLayout(layout);
    return label;
}

} // namespace

// The order matters: CreateControls loads the logo from the resources registered first, and
// FormCreate writes to lblLoading, which must exist by then.
TfrmMain::TfrmMain(QWidget* parent) : TForm(parent) {
    initLoaderResources();
    CreateControls();
    FormCreate(this);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateControls() {
    setObjectName(QStringLiteral("frmMain"));
    setCaption(QStringLiteral("Kolva Loader"));
    setBorderStyle(TFormBorderStyle::bsNone);
    setPosition(TPosition::poScreenCenter);
    setScreenSnap(true);
    setClientWidth(365);
    setClientHeight(95);
    setColor(clBtnFace());
    setFont(TFont{QStringLiteral("MS Sans Serif"), 11, clWindowText(), DEFAULT_CHARSET});

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel fills the 365 x 95 client area. The picture inside it starts at (1, 1) and
    // measures 363 x 93, which leaves an edge of one pixel on every side: 1 + 363 + 1 = 365 and 1
    // + 93 + 1 = 95.
    Panel1->SetBounds(0, 0, 365, 95);
    Panel1->setAlign(TAlign::alClient);

    imgLogo = new TImage(Panel1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->SetBounds(1, 1, 363, 93);
    imgLogo->setAlign(TAlign::alClient);
    imgLogo->setPicture(QImage(QStringLiteral(":/loader/logo.bmp")));
    imgLogo->setStretch(true);
    imgLogo->OnDblClick = [this](QObject* sender) { imgLogoDblClick(sender); };

    Label1 = makeLabel(Panel1, "Label1", {8, 66, 108, 12}, arial(9, clGray, ANSI_CHARSET),
                       TTextLayout::tlCenter, true);
    Label1->setCaption(QStringLiteral("Internet beschikbaarheid: "));

    lblTest = makeLabel(Panel1, "lblTest", {120, 66, 9, 12}, arial(9, clGray),
                        TTextLayout::tlCenter, true);
    lblTest->setCaption(QStringLiteral("..."));

    lblLoading = makeLabel(Panel1, "lblLoading", {2, 3, 359, 12}, arial(9, clBlack),
                           TTextLayout::tlCenter, false);
    lblLoading->setAnchors(akLeft | akTop | akRight);
    lblLoading->setCaption(QStringLiteral("Een ogenblik geduld, Kolva wordt geladen..."));

    lblStatus = makeLabel(Panel1, "lblStatus", {8, 78, 351, 13}, arial(9, clGray),
                          TTextLayout::tlBottom, false);
    lblStatus->setAnchors(akLeft | akTop | akRight | akBottom);
    lblStatus->setWordWrap(true);
    lblStatus->setCaption(QStringLiteral(
        "Een moment geduld a.u.b., er worden nieuwe applicatie onderdelen gedownload."));

    btnExit = new TSpeedButton(Panel1);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->SetBounds(342, 4, 17, 17);
    btnExit->setAnchors(akTop | akRight);
    btnExit->setCaption(QStringLiteral("X"));
    btnExit->setFont(arial(8, clWindowText()));
    btnExit->setFlat(true);
    // The window has no border and so no system close button. This one stays hidden until the logo
    // is double-clicked or the sequence fails.
    btnExit->setVisible(false);
    btnExit->OnClick = [this](QObject* sender) { btnExitClick(sender); };
}

void TfrmMain::FormCreate(QObject*) {
    FInternetBeschikbaar = false;
    const String productName = GetProductName();
    setCaption(productName);
    lblLoading->setCaption(
        Format(QStringLiteral("Een ogenblik geduld, %s wordt geladen..."), {productName}));
    // Posted rather than called, so that the constructor returns before the sequence starts. The
    // caller can then still install its seams and register the main form.
    gui::PostMessage(this, WM_LOADER_START, 0, 0);
}

// A logo.txt that cannot be read, or a database folder that cannot be looked up, leaves the
// default name: the window is being built here, and a failure escaping it would leave the start
// message unposted and the loader standing on the screen for good.
String TfrmMain::GetProductName() {
    String name = QStringLiteral("Kolva");
    try {
        // The name file lies beside the database folder, not in it: the ".." climbs out first.
        // ToPathDelim turns the backslashes into the platform's separator before the path is made
        // canonical.
        const String fileName = TUtility::CanonicalizePath(
            GetDatabaseFolder() +
            rtl::ToPathDelim(QStringLiteral("..\\layout\\Special\\logo.txt")));
        if (rtl::FileExists(fileName)) {
            TStringList lines;
            lines.LoadFromFile(fileName);
            // A file without lines keeps the default name; otherwise the first line counts and the
            // rest is ignored.
            if (lines.Count() > 0)
                name = lines[0];
        }
    } catch (const std::exception&) {
    }
    return rtl::Trim(name);
}

void TfrmMain::Dispatch(TMessage& message) {
    if (message.Msg == WM_LOADER_START)
        WMLoaderStart(message);
}

// Runs the sequence from start to finish inside one message. A failure in any step lands in the
// outer handler, which sets the exit code, logs and shows a box; both paths then reach Close, so
// the message loop can end.
void TfrmMain::WMLoaderStart(TMessage&) {
    const String location;
    try {
        // Settings that cannot be read now would read as the shipped defaults, which are not the
        // administrator's choice: nothing that needs them is done.
        if (const String unreadable = MachineSettingsUnreadable(); !unreadable.isEmpty())
            TDebug::log(unreadable + QStringLiteral("; de verbindingstest en de "
                                                    "componentcontrole worden overgeslagen"),
                        location);
        else
            CheckForUpdates();

        // Tested after the update step and also when that step was skipped, so that an absent core
        // is reported by name instead of as a failed shell call.
        if (!rtl::FileExists(TUtility::AppRoot() + kCoreName))
            throw Exception(Format(QStringLiteral("Kan %s niet vinden!"), {kCoreName}));

        // Hiding takes effect through pending events. Processing them here removes the splash from
        // the screen before the core's own window can appear.
        Hide();
        Application->ProcessMessages();
        // The closing entry is written on both paths. On a failure it therefore precedes the
        // "Melding" entry, which the outer handler writes after the rethrow.
        try {
            StartCore();
        } catch (...) {
            TDebug::log(QStringLiteral("Loader is afgesloten"), location);
            throw;
        }
        TDebug::log(QStringLiteral("Loader is afgesloten"), location);
    } catch (...) {
        const rtl::TFailureText failure = rtl::DescribeFailure(std::current_exception());
        // Set before the box is shown, and it replaces whatever StartCore may already have stored.
        FExitCode = TLoaderExit::leFailed;
        TDebug::log(QStringLiteral("Melding: %s (%s)"), {failure.Message, failure.ClassName},
                    location);
        gui::MessageBox(QStringLiteral("Melding: ") + failure.Message + QStringLiteral(" (") +
                            failure.ClassName + u')',
                        QStringLiteral("Fout bij uitvoeren!"), kFailureBoxFlags);
        btnExit->setVisible(true);
    }
    Close();
}

// The connectivity decision and, when the server counts as reachable, the component check.
void TfrmMain::CheckForUpdates() {
    const String location;
    String reason;
    // This name is relative and is looked up in the current folder, whereas NoUpdate.txt below is
    // sought in the application folder.
    if (rtl::FileExists(QStringLiteral("noconnectiontest.ini")) ||
        TUtility::HasParameter(QStringLiteral("noconnectiontest"))) {
        // Skipping the test counts as being online: the component check still runs unless it is
        // switched off separately.
        FInternetBeschikbaar = true;
    } else {
        reason = QStringLiteral("onbekend");
        const TestResultaatT result = TestConnection();
        reason = ConnectionReason(result);
        FInternetBeschikbaar = result == TestResultaatT::trBeschikbaar;
        lblTest->setCaption(reason);
        // FTest is null when the answer came from an installed seam; there is then no tester to
        // ask for details.
        if (!FInternetBeschikbaar && FTest != nullptr)
            TDebug::log(QStringLiteral("Verbindingstest mislukt: ") + FTest->FailureText(),
                        location);
    }

    if (FInternetBeschikbaar) {
        if (rtl::FileExists(TUtility::AppRoot() + QStringLiteral("NoUpdate.txt")) ||
            TUtility::HasParameter(QStringLiteral("noupdate")))
            TDebug::log(QStringLiteral("Update wordt overgeslagen"), location);
        else
            CheckVantu();
    } else {
        TDebug::log(OfflineEntry(reason), location);
    }
}

TestResultaatT TfrmMain::TestConnection() {
    if (FConnectionTest)
        return FConnectionTest();
    // The tester must outlive this call, because CheckForUpdates reads its FailureText afterwards.
    // Giving it the window as parent leaves the deletion to the window.
    FTest = new InternetTesterT(this);
    return FTest->Test();
}

void TfrmMain::CheckVantu() {
    if (FComponentCheck) {
        FComponentCheck(*this);
        return;
    }
    const std::unique_ptr<VantuTesterT> tester(new VantuTesterT(this));
    tester->setOnStatus([this](QObject* sender, const String& msg) { VantuStatus(sender, msg); });
    // Published for the duration of the check, so that btnExitClick, reached through the message
    // pump in VantuStatus, can cancel it.
    FVantu = tester.get();
    // Declared after tester and so run before it is destroyed, also when the check raises. FVantu
    // therefore never points at a deleted object.
    const auto forget = qScopeGuard([this] { FVantu = nullptr; });
    tester->CheckVantuVersion(true);
}

void TfrmMain::VantuStatus(QObject*, const String& Msg) {
    lblStatus->setCaption(Msg);
    // The check occupies the main thread, so without this call neither the new text nor a click on
    // the close button would be handled until it ended. Handlers run nested inside the check and
    // must not destroy the window or the tester.
    Application->ProcessMessages();
}

// The core is started by its full name in the application folder, where the sequence found it,
// and runs in that folder: the current folder is the caller's to choose and must not decide
// which program runs. The log keeps the bare name.
void TfrmMain::StartCore() {
    const String productName = GetProductName();
    const String core = TUtility::AppRoot() + kCoreName;
    const String version = TUtility::GetFileInfo(core, viFileVersion);
    // Written before the launch, so the log names the version even when the start fails.
    TDebug::log(productName + QStringLiteral(" v") + version + QStringLiteral(" wordt gestart"),
                String());
    const quintptr result =
        os::ShellExecute(QStringLiteral("open"), core, String(), TUtility::AppRoot(), SW_SHOW);
    // ShellExecute reports success with a value above 32 and an error code otherwise: 33 gives
    // leCoreStarted, 2 gives leCoreNotStarted. A refusal raises nothing, so it shows in the log
    // and the exit code but brings up no error box.
    FExitCode = result > 32 ? TLoaderExit::leCoreStarted : TLoaderExit::leCoreNotStarted;
    TDebug::log(QStringLiteral("Resultcode %d from \"%s\" "), {int(result), kCoreName}, String());
}

// A check in progress stops first; the close itself takes effect once the sequence is done.
void TfrmMain::btnExitClick(QObject*) {
    // Null before and after the check, and also while an installed seam does the checking; the
    // click then goes straight to Close.
    if (FVantu != nullptr)
        FVantu->Cancel();
    Close();
}

void TfrmMain::imgLogoDblClick(QObject*) {
    btnExit->setVisible(true);
}
