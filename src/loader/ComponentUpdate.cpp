#include "loader/ComponentUpdate.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "loader/ConnectionReason.h"
#include "loader/StartEntry.h"
#include "net/u_InternetTester.h"
#include "platform/os/FileOps.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/Format.h"
#include "updater/u_VantuChecker.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

struct TUpdateResult {
    // The default matters when Update throws: the handler fills in only the text, and the run
    // still reports ueCannotRun.
    TUpdateExit exit = TUpdateExit::ueCannotRun;
    String line; // the one line of the outcome
};

// Shared by the failed connection test and by voNoServer, so both give the same status and differ
// only in the reason.
TUpdateResult Unreachable(const String& why) {
    return {TUpdateExit::ueNoServer,
            Format(QStringLiteral("Updateserver %s niet bereikbaar (%s); Vantu is niet bijgewerkt"),
                   {UpdateServerBase(), why})};
}

TUpdateResult CheckComponent() {
    VantuTesterT check;
    // The runner is set before the check starts, so that the check runs in the service's way.
    check.setRunner(TVantuRunner::vrService);
    check.CheckVantuVersion(true);
    switch (check.Outcome()) {
    case TVantuOutcome::voUpToDate:
        return {TUpdateExit::ueDone, QStringLiteral("Vantu is actueel")};
    case TVantuOutcome::voInstalled:
        return {TUpdateExit::ueDone,
                QStringLiteral("Vantu is bijgewerkt en gestart met /AUTO /INIT")};
    case TVantuOutcome::voNotDownloaded:
        return {TUpdateExit::ueDone,
                QStringLiteral("Vantu wordt niet gedownload: NoVantuUpdate.txt is aanwezig")};
    case TVantuOutcome::voNoServer:
        return Unreachable(QStringLiteral("grootte of versiebestand niet op te vragen"));
    case TVantuOutcome::voUntrusted:
        return {TUpdateExit::ueCannotRun,
                QStringLiteral("Vantu is niet bijgewerkt: een andere gebruiker kan de "
                               "programmamap of de component wijzigen")};
    // Leaves the switch for the refusal below, which also catches a value outside the enumeration.
    case TVantuOutcome::voDownloadFailed:
        break;
    }
    return {TUpdateExit::ueRefused,
            QStringLiteral("De download van Vantu is mislukt of geweigerd; er is niets "
                           "geïnstalleerd")};
}

TUpdateResult Update() {
    // Root undoes an interrupted write of the settings here; anyone else is told to have it done.
    if (const String unreadable = MachineSettingsUnreadable(); !unreadable.isEmpty())
        return {TUpdateExit::ueCannotRun, unreadable};
    const String folder = TUtility::AppRoot();
    // Tested before any network traffic, so a user without write access causes no download.
    if (os::CheckWriteAccess(folder) != os::WriteAccess::Allowed)
        return {TUpdateExit::ueCannotRun,
                Format(QStringLiteral("Kan %s niet beschrijven; het bijwerken vraagt de rechten "
                                      "van de eigenaar (root)"),
                       {folder})};
    // The name is appended without a separator, so the folder text must already end in one.
    if (rtl::FileExists(folder + QStringLiteral("NoUpdate.txt"))) {
        TDebug::log(QStringLiteral("Update wordt overgeslagen"), String());
        return {TUpdateExit::ueDone,
                QStringLiteral("Bijwerken overgeslagen: NoUpdate.txt is aanwezig")};
    }
    InternetTesterT tester(nullptr);
    const TestResultaatT result = tester.Test();
    // Any answer but trBeschikbaar stops here, before the component check is started.
    if (result != TestResultaatT::trBeschikbaar) {
        TDebug::log(QStringLiteral("Verbindingstest mislukt: ") + tester.FailureText(), String());
        TDebug::log(OfflineEntry(ConnectionReason(result)), String());
        return Unreachable(ConnectionReason(result));
    }
    return CheckComponent();
}

} // namespace

int RunComponentUpdate(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LogStart(QStringLiteral("componentcontrole zonder venster (%1)")
                 .arg(String::fromLatin1(kComponentUpdateSwitch)));
    TUpdateResult result;
    try {
        // If this throws, `result` keeps its initial values.
        result = Update();
    } catch (...) {
        // The exception has to be described inside the handler, where current_exception still
        // refers to it.
        const rtl::TFailureText failure = rtl::DescribeFailure(std::current_exception());
        TDebug::log(QStringLiteral("Melding: %s (%s)"), {failure.Message, failure.ClassName},
                    String());
        result.line = QStringLiteral("Melding: ") + failure.Message;
    }
    TDebug::log(result.line, String());
    QTextStream out(stdout);
    out << result.line;
    // The log file's name is added only for a status other than 0, so a successful run prints just
    // its outcome.
    if (result.exit != TUpdateExit::ueDone)
        out << QStringLiteral(" (logboek: ") << TDebug::LogFileName() << u')';
    out << '\n';
    return int(result.exit);
}
