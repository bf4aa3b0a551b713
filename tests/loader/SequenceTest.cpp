// The start-up sequence, run by the real program in a throw-away installation: switches and
// marker files, the core start, the product name and the log lines in their order.

#include "loader/ComponentFixture.h"
#include "loader/LoaderInstall.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/updater/SignedComponents.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using kolva::test::HelperProgram;
using kolva::test::LoaderInstall;
using kolva::test::LoaderRun;
using kolva::test::WriteFile;

enum class Program { Loader, Probe }; // Kolva.exe, or the loader with seams set
// Plain and Versioned run; Missing ends the loader with status 1 and a message, Unrunnable with
// status 2 after the usual closing line.
enum class Core { Plain, Versioned, Missing, Unrunnable };
// Elsewhere keeps the current folder apart from the application folder, which is what shows where
// a marker file is looked for; with App both file lists land in one folder.
enum class Cwd { App, Elsewhere };

// The defaults describe the real loader, started in its own folder without switches, with a plain
// core and exit status 0. A case sets only what differs from that.
struct SequenceCase {
    const char* name = "";
    Program program = Program::Loader;
    QStringList arguments;
    Cwd cwd = Cwd::App;
    QStringList filesInCwd; // empty marker files in the current folder
    QStringList filesInApp; // and in the application folder
    // Without a value no logo file is written; an empty array writes an empty file. The two are
    // different cases.
    std::optional<QByteArray> logo;
    Core core = Core::Plain;
    std::map<QString, QString> environment;
    QStringList log;   // the messages of Kolva.log, in order
    // Empty means that no box may appear, and the test then checks that its title is absent from
    // standard error.
    QString box;       // the message box's text, or none
    QStringList seams; // the seams that ran (probe only)
    int exit = 0;      // the loader's exit status
};

// GoogleTest prints the parameter of a failing case through this; without it the struct would
// appear as raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kSkipped = QStringLiteral("Update wordt overgeslagen");
// The version belongs directly behind the "v" and is empty for the plain core; CoreWithVersion
// shows the same line with one filled in.
const QString kStarting = QStringLiteral("Kolva v wordt gestart");
const QString kStarted = QStringLiteral("Resultcode 42 from \"KolvaCore.exe\"");
const QString kClosed = QStringLiteral("Loader is afgesloten");
// Serves both as the log line and as the text of the message box.
const QString kNoCore = QStringLiteral("Melding: Kan KolvaCore.exe niet vinden! (Exception)");
// The real component check with the test installation's refusing update server: nothing to
// compare or fetch, so the installed (here absent) component is started as it is; without any
// installed generation that is the current one.
// "${APP}" stands for the application folder.
const QStringList kCheckWithoutServer = {
    QStringLiteral("Vantu-controle: http://127.0.0.1:1/software/vantu/versie.txt mislukt: "
                   "verbinding geweigerd; geen proxy"),
    QStringLiteral("Vantu-controle: waarde 3"),
    QStringLiteral("Vantu wordt gestart: \"${APP}vantu2011.exe\" /AUTO"),
    kStarting,
    kStarted,
    kClosed};
// The complete log of a run in which the update is skipped and the core starts, without any line
// about the connectivity test.
const QStringList kStartsCore = {kSkipped, kStarting, kStarted, kClosed};
const QStringList kBothSwitches = {QStringLiteral("/noconnectiontest"),
                                   QStringLiteral("/noupdate")};
// Through these two variables a case tells the probe what its seams do: the connectivity test
// gives the named answer or raises the named failure, the component check takes "run" or "raise".
const QString kConnection = QStringLiteral("KOLVA_PROBE_CONNECTION");
const QString kComponent = QStringLiteral("KOLVA_PROBE_COMPONENT");

// What the log says of the connectivity test against the installation's refusing server.
const QString kTestRefused =
    QStringLiteral("Verbindingstest mislukt: http://127.0.0.1:1/software/versie.txt: verbinding "
                   "geweigerd; geen proxy");

// offline("Timeout!") ends in "reden: [Timeout!]". The line is logged after a failed connectivity
// test, and the sequence then goes on to the core.
QString offline(const char* reason) {
    return QStringLiteral("Er is momenteel geen internet verbinding beschikbaar, reden: [") +
           QString::fromUtf8(reason) + u']';
}

// kStarting for another product name: starting("Testnaam") gives "Testnaam v wordt gestart". Read
// as UTF-8, because one of the names holds an accent.
QString starting(const char* name) {
    return QString::fromUtf8(name) + QStringLiteral(" v wordt gestart");
}

std::vector<SequenceCase> cases() {
    std::vector<SequenceCase> all;
    // Calls `fill` before it returns and does not keep it, so a filler may capture local variables
    // by reference.
    auto add = [&](const char* name, const std::function<void(SequenceCase&)>& fill) {
        SequenceCase c;
        c.name = name;
        fill(c);
        all.push_back(std::move(c));
    };
    // Switches and marker files.
    add("BothSwitches", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.log = kStartsCore;
    });
    // Neither the mixed case nor the capitals may change anything: the log is that of
    // BothSwitches.
    add("SwitchesInAnyCase", [](SequenceCase& c) {
        c.arguments = {QStringLiteral("/NoConnectionTest"), QStringLiteral("/NOUPDATE")};
        c.log = kStartsCore;
    });
    // Each marker file lies in the one folder where it counts, the ini in the current folder and
    // the txt beside the program. Together they act like the two switches.
    add("MarkerFilesInTheirFolders", [](SequenceCase& c) {
        c.cwd = Cwd::Elsewhere;
        c.filesInCwd = {QStringLiteral("noconnectiontest.ini")};
        c.filesInApp = {QStringLiteral("NoUpdate.txt")};
        c.log = kStartsCore;
    });
    // The ini beside the program does not stop the test, so the log opens with the refused
    // connection. The line about the skipped update is missing in spite of /noupdate, because
    // after a failed test the update is not reached.
    add("IniInTheApplicationFolderIsNotLookedAt", [](SequenceCase& c) {
        c.arguments = {QStringLiteral("/noupdate")};
        c.cwd = Cwd::Elsewhere;
        c.filesInApp = {QStringLiteral("noconnectiontest.ini")};
        c.log = {kTestRefused, offline("Webserver niet beschikbaar"), kStarting, kStarted, kClosed};
    });
    // No switch and no marker file: the test fails against the refusing server, no component check
    // follows, and the core still starts with exit status 0.
    add("NoSwitchRunsTheConnectionTest", [](SequenceCase& c) {
        c.log = {kTestRefused, offline("Webserver niet beschikbaar"), kStarting, kStarted, kClosed};
    });
    // Without the test nothing tells the loader that the server is away, so the component check
    // finds out by itself. It ends with value 3, and the core starts after it.
    add("TestOffRunsTheComponentCheck", [](SequenceCase& c) {
        c.arguments = {QStringLiteral("/noconnectiontest")};
        c.log = kCheckWithoutServer;
    });
    // The counterpart of the ini case: this file counts only beside the program, so the check runs
    // as if it were not there.
    add("NoUpdateTxtInTheCurrentFolderIsNotLookedAt", [](SequenceCase& c) {
        c.arguments = {QStringLiteral("/noconnectiontest")};
        c.cwd = Cwd::Elsewhere;
        c.filesInCwd = {QStringLiteral("NoUpdate.txt")};
        c.log = kCheckWithoutServer;
    });
    // The core.
    add("MissingCore", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.core = Core::Missing;
        c.log = {kSkipped, kNoCore};
        c.box = kNoCore;
        c.exit = 1;
    });
    // The refusal shows in the result code and in exit status 2, yet the closing line is logged.
    // The test body therefore has to treat Unrunnable apart when it counts core starts.
    add("CoreTheShellRefuses", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.core = Core::Unrunnable;
        c.log = {kSkipped, kStarting, QStringLiteral("Resultcode 11 from \"KolvaCore.exe\""),
                 kClosed};
        c.exit = 2;
    });
    // Only the core differs from BothSwitches, so the version in the starting line is that of the
    // core and not of the loader.
    add("CoreWithVersion", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.core = Core::Versioned;
        c.log = {kSkipped, QStringLiteral("Kolva v2.3.4.5 wordt gestart"), kStarted, kClosed};
    });
    // The product name.
    add("LogoWithBlanks", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.logo = QByteArray(" Testnaam \t\r\nTweede regel\r\n");
        c.log = {kSkipped, starting("Testnaam"), kStarted, kClosed};
    });
    add("LogoUtf8WithBom", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        // The literal is split because a hex escape takes in every hex digit that follows: joined,
        // "\xBF" would swallow the "Caf" behind it.
        c.logo = QByteArray("\xEF\xBB\xBF"
                            "Caf\xC3\xA9 Zuid\r\n");
        c.log = {kSkipped, starting("Café Zuid"), kStarted, kClosed};
    });
    add("LogoUtf16WithBom", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        // The length is given because the text holds NUL bytes, at the first of which a plain C
        // string would end: 2 bytes of mark, 8 for "Kort" and 4 for the line end make 14.
        c.logo = QByteArray("\xFF\xFEK\0o\0r\0t\0\r\0\n\0", 14);
        c.log = {kSkipped, starting("Kort"), kStarted, kClosed};
    });
    // There is no mark, and the byte E9 followed by a line end is not valid UTF-8, so the name has
    // to be read as ANSI, where E9 is "é".
    add("LogoAnsi", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.logo = QByteArray("Caf\xE9\r\n");
        c.log = {kSkipped, starting("Café"), kStarted, kClosed};
    });
    // An empty file must act like no file: the name falls back to "Kolva" and no message appears.
    add("EmptyLogo", [](SequenceCase& c) {
        c.arguments = kBothSwitches;
        c.logo = QByteArray();
        c.log = kStartsCore;
    });
    // The connectivity answers and the component check, through the seams.
    add("ServerUnavailable", [](SequenceCase& c) {
        // The seam takes the place of the real test, so the line about the refused address is
        // absent and only the reason for being offline is logged.
        c.program = Program::Probe;
        c.environment = {{kConnection, QStringLiteral("trNietBeschikbaar")}};
        c.log = {offline("Webserver niet beschikbaar"), kStarting, kStarted, kClosed};
        c.seams = {QStringLiteral("connection test")};
    });
    add("TestTimedOut", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.environment = {{kConnection, QStringLiteral("trTimeout")}};
        c.log = {offline("Timeout!"), kStarting, kStarted, kClosed};
        c.seams = {QStringLiteral("connection test")};
    });
    // The seams are recorded in the order they ran, so the list also shows that the test comes
    // before the check. The check logs nothing here, because the seam stands in its place.
    add("OnlineRunsTheComponentCheck", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.environment = {{kConnection, QStringLiteral("trBeschikbaar")},
                         {kComponent, QStringLiteral("run")}};
        c.log = {kStarting, kStarted, kClosed};
        c.seams = {QStringLiteral("connection test"), QStringLiteral("component check")};
    });
    // The check's seam is set to run and yet must not appear in the record: the marker file holds
    // even when the server is available.
    add("OnlineWithNoUpdateTxt", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.filesInApp = {QStringLiteral("NoUpdate.txt")};
        c.environment = {{kConnection, QStringLiteral("trBeschikbaar")},
                         {kComponent, QStringLiteral("run")}};
        c.log = kStartsCore;
        c.seams = {QStringLiteral("connection test")};
    });
    // The test is set to answer "not available" on purpose: if it ran in spite of the switch, both
    // the log and the seams would change.
    add("TestOffStillChecksTheComponent", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.arguments = {QStringLiteral("/NOCONNECTIONTEST")};
        c.environment = {{kConnection, QStringLiteral("trNietBeschikbaar")},
                         {kComponent, QStringLiteral("run")}};
        c.log = {kStarting, kStarted, kClosed};
        c.seams = {QStringLiteral("component check")};
    });
    // The window is closed while the test runs, and still the log is complete and the core starts.
    // The second seam records that something was shown after the close.
    add("CloseDuringTheTestWaitsForTheSequence", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.arguments = {QStringLiteral("/noupdate")};
        c.environment = {{kConnection, QStringLiteral("trBeschikbaar")},
                         {QStringLiteral("KOLVA_PROBE_CLOSE"), QStringLiteral("1")}};
        c.log = kStartsCore;
        c.seams = {QStringLiteral("connection test"), QStringLiteral("shown after close")};
    });
    // Failures raised in the sequence, ours and the standard library's, take one path.
    const struct {
        const char* name;
        const char* raise; // what the connectivity test raises
        const char* text;
    } failures[] = {
        {"TestFails", "raise", "Melding: Netwerk weigert (EOSError)"},
        {"TestRunsOutOfMemory", "bad_alloc", "Melding: Onvoldoende geheugen (EOutOfMemory)"},
        {"TestHitsASystemError", "system_error",
         "Melding: Schijf vol: No space left on device (EOSError)"},
    };
    for (const auto& failure : failures) {
        // `failure` may be captured by reference because add calls the filler at once. The names
        // are string literals, so the pointers kept in the cases stay valid after the array is
        // gone.
        add(failure.name, [&failure](SequenceCase& c) {
            c.program = Program::Probe;
            c.environment = {{kConnection, QString::fromLatin1(failure.raise)}};
            // The message is the only log line: nothing is announced, started or closed after a
            // failure. The same text goes to the box.
            c.log = {QString::fromUtf8(failure.text)};
            c.box = c.log[0];
            c.seams = {QStringLiteral("connection test")};
            c.exit = 1;
        });
    }
    // The failure comes one step later than in the cases above, after a successful test, and ends
    // the same way: one line, the box, status 1 and no core.
    add("ComponentCheckFails", [](SequenceCase& c) {
        c.program = Program::Probe;
        c.environment = {{kConnection, QStringLiteral("trBeschikbaar")},
                         {kComponent, QStringLiteral("raise")}};
        c.log = {QStringLiteral("Melding: Component weigert (Exception)")};
        c.box = QStringLiteral("Melding: Component weigert (Exception)");
        c.seams = {QStringLiteral("connection test"), QStringLiteral("component check")};
        c.exit = 1;
    });
    return all;
}

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

// Lays out the installation the case describes, runs it once and compares the exit status, the
// log, the core's starts, the message box and the seams. Everything has to be in place before the
// run, since the loader reads it only then.
TEST_P(Sequence, LogsItsStepsAndStartsTheCoreAsItShould) {
    const SequenceCase& c = GetParam();
    LoaderInstall install;
    // Either program is installed as Kolva.exe, so file names and log lines are the same for both.
    install.installLoader(c.program == Program::Loader
                              ? QStringLiteral(KOLVA_LOADER_EXE)
                              : HelperProgram(QStringLiteral("loader-probe")));
    switch (c.core) {
    case Core::Plain:
        install.installCore(HelperProgram(QStringLiteral("KolvaCore.exe")));
        break;
    case Core::Versioned:
        install.installCore(HelperProgram(QStringLiteral("KolvaCore-versioned.exe")));
        break;
    case Core::Missing:
        break;
    case Core::Unrunnable:
        // The file begins like a Windows program and may be executed, so the refusal comes from
        // its contents and not from a missing file or permission.
        WriteFile(install.app() + QStringLiteral("KolvaCore.exe"), "MZ, maar geen programma");
        QFile::setPermissions(install.app() + QStringLiteral("KolvaCore.exe"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        break;
    }
    if (c.logo)
        install.writeLogo(*c.logo);
    const QString cwd = c.cwd == Cwd::App ? install.app() : install.elsewhere();
    for (const QString& name : c.filesInCwd)
        WriteFile(cwd + name, {});
    for (const QString& name : c.filesInApp)
        WriteFile(install.app() + name, {});
    QProcessEnvironment environment;
    const QString record = install.root() + QStringLiteral("seams.txt");
    environment.insert(QStringLiteral("KOLVA_PROBE_RECORD"), record);
    for (const auto& [name, value] : c.environment)
        environment.insert(name, value);

    const LoaderRun run = install.run(c.arguments, cwd, environment);

    // Ends the case here, because the log and exit status of a killed run would only add
    // misleading failures.
    ASSERT_TRUE(run.finished) << "the loader ends by itself";
    EXPECT_EQ(run.exitCode, c.exit);
    // One entry names the run: program, version, user, process, and that there is no screen.
    ASSERT_EQ(run.starts.size(), 1) << run.starts.join(u'\n').toStdString();
    // The prefix stops at the "v", so a new version number does not break the test.
    EXPECT_TRUE(run.starts[0].startsWith(QStringLiteral("Start van Kolva.exe v")));
    EXPECT_TRUE(run.starts[0].contains(QStringLiteral(", proces ")));
    EXPECT_TRUE(run.starts[0].contains(QStringLiteral("zonder beeldscherm")));
    // The application folder has a new name in every run, so the placeholder is filled in now, on
    // a copy because the case itself is constant.
    QStringList expectedLog = c.log;
    expectedLog.replaceInStrings(QStringLiteral("${APP}"), install.app());
    EXPECT_EQ(run.log, expectedLog) << run.errors.toStdString();
    // The closing line in the expected log stands for "the core was started". With 1, coreRuns
    // waits for the core, which outlives the loader; with 0 it looks once and returns.
    const bool starts = c.log.contains(kClosed);
    const QStringList coreRuns = install.coreRuns(starts && c.core != Core::Unrunnable ? 1 : 0);
    if (starts && c.core != Core::Unrunnable)
        EXPECT_EQ(coreRuns,
                  QStringList{QStringLiteral("cwd=") + install.root() + QStringLiteral("EXE")})
            << "the core of the application folder, run in that folder";
    else
        EXPECT_TRUE(coreRuns.isEmpty());
    // Without a screen the box goes to standard error as its title, a line break and its text.
    // With a box the whole sequence has to match, without one the title alone may not occur.
    if (c.box.isEmpty())
        EXPECT_FALSE(run.errors.contains("Fout bij uitvoeren!")) << run.errors.toStdString();
    else
        EXPECT_TRUE(run.errors.contains("Fout bij uitvoeren!\n" + c.box.toUtf8() + '\n'))
            << run.errors.toStdString();
    if (c.program == Program::Probe) {
        // The record ends in a line break, which leaves an empty last piece; that is removed
        // before the comparison.
        QStringList seams = QString::fromUtf8(kolva::test::ReadFile(record)).split(u'\n');
        seams.removeAll(QString());
        EXPECT_EQ(seams, c.seams);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Sequence, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A second run appends to the log of the first, under the one header.
TEST(SequenceLog, RunsAppendToOneLog) {
    LoaderInstall install;
    install.installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install.installCore(HelperProgram(QStringLiteral("KolvaCore.exe")));
    // The result of this run is not needed: run() reads the whole file, so the second result holds
    // the messages of both.
    install.run(kBothSwitches, install.app());
    const LoaderRun second = install.run(kBothSwitches, install.app());
    // This equality also shows that there is one header: LogMessages skips only the first two
    // lines, so a second header would turn up as extra messages.
    EXPECT_EQ(second.log, kStartsCore + kStartsCore);
    EXPECT_EQ(second.starts.size(), 2);
    // Read from the file itself, because the header is what LogMessages leaves out.
    EXPECT_TRUE(kolva::test::ReadFile(install.app() + QStringLiteral("Kolva.log"))
                    .startsWith("Log for \"Kolva.exe\" v1.0.0.0 started @ "));
    EXPECT_EQ(install.coreRuns(2).size(), 2);
}

// Installed from a package: the user can write neither the program's folder nor the registry
// hives. The log goes to the user's state folder and says so once; the core starts all the same.
TEST(SequenceLog, AnInstallationTheUserCannotWriteStillStartsTheCoreAndKeepsItsLog) {
    LoaderInstall install;
    install.installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install.installCore(HelperProgram(QStringLiteral("KolvaCore.exe")));
    // Comes after the installs, because an owner who is not root could no longer copy programs
    // into the folder.
    install.installForOrdinaryUser();

    // The update is not switched off, so the component check runs as well and has to cope with a
    // folder it cannot write.
    const LoaderRun run = install.run({QStringLiteral("/noconnectiontest")}, install.app());

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString log = install.stateFolder() + QStringLiteral("kolva/Kolva.log");
    EXPECT_EQ(run.logFile, log);
    // The path has to occur exactly once on standard error: the user learns where the log went but
    // is not told again.
    EXPECT_EQ(run.errors.count(log.toLocal8Bit()), 1) << run.errors.toStdString();
    ASSERT_GE(run.log.size(), 3) << run.log.join(u'\n').toStdString();
    // Only the last three lines are fixed; what the check logs before them is left open. The size
    // assertion above keeps the start index from becoming negative.
    EXPECT_EQ(run.log.mid(run.log.size() - 3), (QStringList{kStarting, kStarted, kClosed}));
    EXPECT_EQ(install.coreRuns(1).size(), 1);
}

// The whole job against an update server: the loader fetches the server's component when it
// differs from the installed one, installs it only when its signature holds, runs it, and starts
// the core once it has ended.
struct ComponentUpdateCase {
    const char* name;
    bool tampered; // the served component was changed after signing
};

void PrintTo(const ComponentUpdateCase& c, std::ostream* os) {
    *os << c.name;
}

class ComponentUpdate : public kolva::test::WithComponents<ComponentUpdateCase> {};

TEST_P(ComponentUpdate, RunsTheVerifiedComponentBeforeTheCore) {
    using kolva::test::HttpAnswer;
    // The two components differ in content and length, so the served one can be told from the
    // installed one.
    const QByteArray installed = files_->Signed("versie 1");
    QByteArray served = files_->Signed("versie 2, groter");
    // The replacement is as long as the original, so the size stays as it was at signing and only
    // the signature can give the change away.
    if (GetParam().tampered)
        served.replace("versie 2", "versie X");

    kolva::test::LoopbackHttpServer server;
    kolva::test::ServeComponent(server, served);

    LoaderInstall install;
    const QProcessEnvironment environment =
        Prepare(install, QStringLiteral(KOLVA_LOADER_EXE), server, installed);
    const QString component = install.app() + QStringLiteral("vantu2011.exe");
    const QString record = ComponentRuns(install);

    LoaderRun run = install.run({}, install.app(), environment);

    ASSERT_TRUE(run.finished);
    const QStringList runs = kolva::test::RecordedRuns(record);
    if (GetParam().tampered) {
        // The refusal and the four lines compared below make five, so no other line can slip in
        // between.
        ASSERT_EQ(run.log.size(), 5) << run.log.join(u'\n').toStdString();
        EXPECT_TRUE(
            run.log[0].startsWith(QStringLiteral("Download ") + server.baseUrl() +
                                  QStringLiteral("/software/vantu/vantu2011.exe geweigerd: ")))
            << run.log[0].toStdString();
        EXPECT_EQ(run.log.mid(1), (QStringList{QStringLiteral("Vantu-controle: waarde 0"),
                                               kStarting, kStarted, kClosed}));
        // The refused download may not touch the installed component, not even in part.
        EXPECT_EQ(kolva::test::ReadFile(component), installed);
        EXPECT_TRUE(runs.isEmpty()) << "nothing is run after a refused download";
    } else {
        // The accepted signature names its signer and the end of the certificate.
        ASSERT_FALSE(run.log.isEmpty());
        // The certificate's end date follows this prefix and changes, so it is left out. Taking
        // the line off lets the rest of the log be compared exactly.
        EXPECT_TRUE(run.log.takeFirst().startsWith(
            QStringLiteral("Handtekening van ") + server.baseUrl() +
            QStringLiteral("/software/vantu/vantu2011.exe aanvaard: ondertekend door tamsolve, "
                           "certificaat geldig tot ")));
        // After an update the value is 1 and the component gets /INIT besides /AUTO; without a
        // download it is value 3 and /AUTO alone, as in kCheckWithoutServer.
        EXPECT_EQ(run.log, (QStringList{QStringLiteral("Vantu-controle: waarde 1"),
                                        QStringLiteral("Vantu wordt gestart: \"") + component +
                                            QStringLiteral("\" /AUTO /INIT"),
                                        kStarting, kStarted, kClosed}));
        EXPECT_EQ(kolva::test::ReadFile(component), served);
        // The replaced component is kept beside the new one, byte for byte.
        EXPECT_EQ(kolva::test::ReadFile(component + QStringLiteral(".bak")), installed);
        EXPECT_EQ(runs, QStringList{QStringLiteral(
                            "vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")});
    }
    // Holds for both outcomes: neither an accepted nor a refused download may leave this file
    // behind, and the core starts either way.
    EXPECT_FALSE(QFile::exists(install.app() + QStringLiteral("vantu2011.tmp")));
    EXPECT_EQ(install.coreRuns(1).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Served, ComponentUpdate,
                         ::testing::Values(ComponentUpdateCase{"NewerSigned", false},
                                           ComponentUpdateCase{"ChangedAfterSigning", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Servers that refuse, stall, drip or lie hold the loader no longer than the 15-second limits
// allow: the check ends without installing or running anything, the core starts and the
// process ends.
struct HostileServerCase {
    const char* name;
    // Called after ServeComponent, so it only replaces the answer it wants to spoil; the other
    // paths keep answering normally.
    std::function<void(kolva::test::LoopbackHttpServer&, const QByteArray& served)> misbehave;
    QString firstLine;      // how the log names the trouble (a prefix of its first line)
    QStringList checkLines; // the check's closing log lines, none when no check ran ("${APP}":
                            // the application folder)
    std::map<QString, QString> settings;
    // Negative means that nobody clicks, and the real loader runs. From 0 on the probe is used,
    // which is told the delay through its environment.
    int stopAfterMs = -1; // the user clicks the X button this long after the start
};

void PrintTo(const HostileServerCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileServer : public kolva::test::WithComponents<HostileServerCase> {};

TEST_P(HostileServer, TheCoreStartsAndTheLoaderEnds) {
    using kolva::test::HttpAnswer;
    const HostileServerCase& c = GetParam();
    const QByteArray installed = files_->Signed("versie 1");
    const QByteArray served = files_->Signed("versie 2, groter");
    kolva::test::LoopbackHttpServer server;
    kolva::test::ServeComponent(server, served);
    c.misbehave(server, served);

    LoaderInstall install;
    QProcessEnvironment environment =
        Prepare(install,
                c.stopAfterMs < 0 ? QStringLiteral(KOLVA_LOADER_EXE)
                                  : HelperProgram(QStringLiteral("loader-probe")),
                server, installed);
    // Written after Prepare, so a case can add to the registry settings made there or replace
    // them.
    for (const auto& [name, value] : c.settings)
        install.setSetting(name, value);
    const QString component = install.app() + QStringLiteral("vantu2011.exe");
    const QString record = ComponentRuns(install);
    if (c.stopAfterMs >= 0)
        environment.insert(QStringLiteral("KOLVA_PROBE_STOP_AFTER_MS"),
                           QString::number(c.stopAfterMs));

    QElapsedTimer took;
    took.start();
    const LoaderRun run = install.run({}, install.app(), environment);

    ASSERT_TRUE(run.finished);
    // At most two limits of 15 s in a row: the connectivity test, then one request of the check.
    EXPECT_LT(took.elapsed(), 45'000);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_FALSE(run.log.isEmpty());
    const QString url = server.baseUrl();
    // Only the start of the line is compared, so a case can leave the exact reason open by ending
    // its text before it.
    EXPECT_TRUE(run.log[0].startsWith(QString(c.firstLine).replace(QStringLiteral("${URL}"), url)))
        << run.log.join(u'\n').toStdString();
    // The lines between the first and these closing ones are not checked. With one check line the
    // last four lines are compared.
    QStringList tail = c.checkLines + QStringList{kStarting, kStarted, kClosed};
    tail.replaceInStrings(QStringLiteral("${APP}"), install.app());
    EXPECT_EQ(run.log.mid(run.log.size() - tail.size()), tail) << run.log.join(u'\n').toStdString();
    EXPECT_EQ(kolva::test::ReadFile(component), installed);
    EXPECT_FALSE(QFile::exists(install.app() + QStringLiteral("vantu2011.tmp")));
    // Only a check that fetched nothing runs the installed component.
    const bool runsInstalled = c.checkLines.contains(QStringLiteral("Vantu-controle: waarde 3"));
    EXPECT_EQ(kolva::test::RecordedRuns(record),
              runsInstalled
                  ? QStringList{QStringLiteral("vantu2011.exe|/AUTO|State=1|Params=/AUTO")}
                  : QStringList());
    EXPECT_EQ(install.coreRuns(1).size(), 1);
}

// Fills in what most cases share: a check that ends with value 0 and no click by the user. Cases
// that end differently change checkLines or stopAfterMs on the result.
HostileServerCase
Hostile(const char* name, const char* firstLine,
        std::function<void(kolva::test::LoopbackHttpServer&, const QByteArray&)> misbehave,
        std::map<QString, QString> settings = {}) {
    return {name,
            std::move(misbehave),
            QString::fromUtf8(firstLine),
            {QStringLiteral("Vantu-controle: waarde 0")},
            std::move(settings)};
}

std::vector<HostileServerCase> hostileServers() {
    using kolva::test::HttpAnswer;
    using Mode = HttpAnswer::Mode;
    // The fillers below capture this by value, because they run in the tests, long after this
    // function has returned.
    const QByteArray component = "/software/vantu/vantu2011.exe";
    std::vector<HostileServerCase> all;
    // A size check that stalls is a failed one: the installed component runs as it is.
    HostileServerCase silent =
        Hostile("SilentOnTheSizeCheck",
                "Vantu-controle afgebroken bij ${URL}/software/vantu/vantu2011.exe: ",
                [=](kolva::test::LoopbackHttpServer& server, const QByteArray&) {
                    server.setAnswerFor(component, HttpAnswer::Make(Mode::Silent));
                });
    // Replaces the default value 0: no download was begun, so the component is started as after a
    // refused connection.
    silent.checkLines = {QStringLiteral("Vantu-controle: waarde 3"),
                         QStringLiteral("Vantu wordt gestart: \"${APP}vantu2011.exe\" /AUTO")};
    all.push_back(silent);
    all.push_back(Hostile("StallsMidDownload",
                          "Download ${URL}/software/vantu/vantu2011.exe mislukt: ",
                          [=](kolva::test::LoopbackHttpServer& server, const QByteArray& served) {
                              HttpAnswer stall = HttpAnswer::Status(200, "OK", served);
                              stall.mode = Mode::StallHalfway;
                              server.setAnswerFor(component, stall);
                          }));
    all.push_back(Hostile("AnnouncesAHugeBodyAndCloses",
                          "Download ${URL}/software/vantu/vantu2011.exe mislukt: ",
                          [=](kolva::test::LoopbackHttpServer& server, const QByteArray&) {
                              HttpAnswer lie = HttpAnswer::Status(200, "OK", "MZ");
                              // Announces 2^40 bytes, about 1.1 million million, while the body is
                              // the two bytes "MZ". The cast comes before the shift, because an
                              // int cannot be shifted by 40.
                              lie.contentLength = qint64(1) << 40;
                              server.setAnswerFor(component, lie);
                          }));
    all.push_back(Hostile("SendsWithoutEnd",
                          "Download ${URL}/software/vantu/vantu2011.exe mislukt: ",
                          [=](kolva::test::LoopbackHttpServer& server, const QByteArray&) {
                              // The only case with a setting of its own: the size limit of 4000000
                              // is stored as text, like every value written through setSetting.
                              server.setAnswerFor(component, HttpAnswer::Make(Mode::Endless));
                          },
                          {{QStringLiteral("ComponentMaxSize"), QStringLiteral("4000000")}}));
    // The size check already names the status the server answered.
    all.push_back(Hostile("RedirectsToItself",
                          "Vantu-controle: ${URL}/software/vantu/vantu2011.exe mislukt: de server "
                          "antwoordde met status 302 (HTTP/1.1 302 Found); geen proxy",
                          [=](kolva::test::LoopbackHttpServer& server, const QByteArray&) {
                              HttpAnswer loop = HttpAnswer::Status(302, "Found");
                              // The target is the same path again, so a client that followed it
                              // would come back here each time. The expected line shows that the
                              // 302 itself is reported.
                              loop.headers = "Location: " + component + "\r\n";
                              server.setAnswerFor(component, loop);
                          }));
    HostileServerCase drip =
        Hostile("DripsIntoTheConnectivityTest",
                "Verbindingstest mislukt: ${URL}/software/versie.txt: geen antwoord binnen 15 "
                "seconden; geen proxy",
                [](kolva::test::LoopbackHttpServer& server, const QByteArray&) {
                    HttpAnswer slow = HttpAnswer::Status(200, "OK", "1");
                    slow.mode = Mode::Drip;
                    // A piece every 2 seconds keeps the connection from falling silent for 15, so
                    // a limit that restarted with each piece would not end this. The expected line
                    // requires one that covers the whole answer.
                    slow.dripIntervalMs = 2000;
                    server.setAnswerFor("/software/versie.txt", slow);
                });
    // After a failed test no check runs, so only the three lines about the core remain as the
    // ending.
    drip.checkLines.clear();
    all.push_back(drip);
    // A download that keeps moving is never cut off, but the user may stop it.
    HostileServerCase stop =
        Hostile("StoppedByTheUser", "Download ${URL}/software/vantu/vantu2011.exe mislukt: ",
                [=](kolva::test::LoopbackHttpServer& server, const QByteArray& served) {
                    HttpAnswer slow = HttpAnswer::Status(200, "OK", served);
                    slow.mode = Mode::Drip;
                    // At 20 ms a piece, the 6 seconds until the click cover about 300 pieces, so
                    // the download has to be longer than that to be still under way.
                    slow.dripIntervalMs = 20;
                    server.setAnswerFor(component, slow);
                });
    // Goes in front of the default, since the stop is logged before the check's value 0.
    stop.checkLines.prepend(QStringLiteral("Vantu-controle gestopt door de gebruiker"));
    stop.stopAfterMs = 6000;
    all.push_back(stop);
    return all;
}

// GoogleTest adds the case's name to the test's name, so names must be unique within the list and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Misbehaving, HostileServer, ::testing::ValuesIn(hostileServers()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
