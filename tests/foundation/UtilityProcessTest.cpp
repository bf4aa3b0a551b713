/*
 * Tests how TUtility starts, waits for, captures and stops other programs, using small helper
 * programs whose behaviour is set by their arguments. Writer() turns a list of steps such as
 * "sleep:50 out:6f6b exit:3" into a command line, and the test compares the captured text or the
 * exit code. For processes that must be stopped, a sleeper writes its process id to a file,
 * PidFrom() waits for that file, and the id or the process handle then shows that the process
 * ended.
 */
#include "foundation/CaptureLines.h"
#include "foundation/CaptureLinesCases.h"
#include "foundation/u_Utility.h"
#include "platform/os/ChildProcess.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"
#include "support/process/Numbered.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using kolva::test::HelperProgram;

constexpr int kPatienceMs = 30000;

// A command line that starts helper `name` (quoted: the build folder may hold blanks).
QString Command(const QString& name, const QString& rest = {}) {
    return u'"' + HelperProgram(name) + u'"' + (rest.isEmpty() ? QString() : u' ' + rest);
}

QString Writer(const QString& steps) {
    return Command("console-writer", steps);
}

// The process id a sleeper wrote to `pidFile`, waiting for it to appear.
qint64 PidFrom(const QString& pidFile) {
    // The sleeper starts on its own time, so its file may not exist yet; the deadline keeps a
    // sleeper that failed to start from hanging the test.
    const QDeadlineTimer deadline(kPatienceMs);
    while (!QFile::exists(pidFile) && !deadline.hasExpired())
        QThread::msleep(5);
    return kolva::test::ReadFile(pidFile).toLongLong();
}

bool Gone(qint64 pid) {
    // Signal 0 sends nothing and just checks the id. A process that has ended but has not been
    // waited for still has its id, so ESRCH proves it was collected as well.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// In the last check the bytes are "10%\r", "20%\r\n" and "ok": the lone carriage return goes back
// to the start of the line, so 20% replaces 10%, and the unfinished last line gets a line break.
TEST(CaptureEx, RealProgramsGiveTheSplittersLinesOnBothStreams) {
    for (const auto& c : kolva::test::CaptureCases()) {
        if (c.bytes.isEmpty())
            continue;
        // Hex keeps blanks, quotes and control bytes out of the command line, where they would be
        // split or reinterpreted.
        const QString hex = QString::fromLatin1(c.bytes.toHex());
        for (const QString stream : {"out", "err"}) {
            EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Writer(stream + u':' + hex), c.crAsLf),
                      c.expected)
                << stream.toStdString() << " " << hex.toStdString();
        }
    }
    // Both streams on one pipe, in the order written, with the splitter's state carried over.
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(
                  Writer("out:3130250d sleep:50 err:3230250d0a out:6f6b"), false),
              "20%\r\nok\r\n");
}

// The extended capture closes its last line even when that line is empty, so a silent program
// gives "\r\n" while one that could not start gives "". The plain capture returns the same empty
// text for both.
TEST(CaptureEx, NothingWrittenGivesOneLineBreakAndAMissingProgramNothing) {
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Writer("exit:3"), false), "\r\n");
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Command("no-such-program"), false), "");
    EXPECT_EQ(TUtility::winExecWaitAndCapture(Writer("exit:0")), "");
    EXPECT_EQ(TUtility::winExecWaitAndCapture(Command("no-such-program")), "");
}

TEST(CaptureEx, WindowMessagesFlowWhileTheProgramRuns) {
    for (const bool extended : {false, true}) {
        bool handled = false;
        QObject context;
        // A zero timer fires when events are next processed, and the test itself processes none,
        // so handled turns true only if the capture does so while waiting.
        QTimer::singleShot(0, &context, [&] { handled = true; });
        const QString command = Writer("sleep:300 line:klaar");
        const String output = extended ? TUtility::winExecWaitAndCaptureEx(command, false)
                                       : TUtility::winExecWaitAndCapture(command);
        EXPECT_EQ(output, extended ? "klaar\r\n" : "klaar\n");
        EXPECT_TRUE(handled) << extended;
    }
}

TEST(CaptureEx, OutputLargerThanAPipeIsReadWhileTheProgramRuns) {
    // 3 MiB is far more than a pipe normally holds. A caller that waited for the exit before
    // reading would block for good, with the writer stuck on a full pipe.
    constexpr long kSize = 3 * 1024 * 1024;
    const QByteArray bytes = QByteArray::fromStdString(kolva::test::NumberedLines(kSize));
    foundation::CaptureLineSplitter splitter(false);
    splitter.feed(bytes);
    const String expected = splitter.finish();
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Writer(QString("big:%1").arg(kSize)), false),
              expected);
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Writer(QString("bigerr:%1").arg(kSize)), false),
              expected);
    EXPECT_EQ(TUtility::winExecWaitAndCapture(Writer(QString("big:%1").arg(kSize))),
              QString::fromLatin1(bytes));
}

// The bytes spell "café ", "err " and "£\r\n"; the middle piece goes to standard error and must be
// missing from the result.
TEST(Capture, StandardOutputIsOemTextAndStandardErrorIsNotCaptured) {
    // 0x82 is é and 0x9C £ in code page 850.
    EXPECT_EQ(TUtility::winExecWaitAndCapture(Writer("out:6361668220 err:65727220 out:9c0d0a")),
              QStringLiteral("café £\r\n"));
}

TEST(CommandLine, ArgumentsAreSplitByTheWindowsRulesAndNeverCut) {
    const QString longText(3000, u'x');
    // Blanks inside quotes do not split, \" is a literal quote, a doubled quote inside quotes
    // gives one, and backslashes not followed by a quote stay as they are, so h\\i keeps both.
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(
                  Writer(R"("line:a b" line:c\"d "line:e ""f"" g" line:h\\i)"), false),
              "a b\r\nc\"d\r\ne \"f\" g\r\nh\\\\i\r\n");
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(Writer("line:" + longText), false),
              longText + "\r\n");
    EXPECT_EQ(
        TUtility::WinExecAndWait32(Writer("line:" + longText + " exit:12"), SW_HIDE, INFINITE),
        12u);
}

TEST(CommandLine, AProgramInAFolderWithBlanksRunsWhenQuoted) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("mijn programmas");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/writer";
    ASSERT_TRUE(QFile::copy(HelperProgram("console-writer"), program));
    EXPECT_EQ(TUtility::winExecWaitAndCaptureEx(u'"' + program + "\" line:ok", false), "ok\r\n");
    // Unquoted, the name ends at the first blank.
    EXPECT_EQ(TUtility::WinExecAndWait32(program + " line:ok", SW_HIDE, INFINITE), 2u);
    // Without its ".exe" a Windows name still finds the program.
    ASSERT_TRUE(QFile::copy(HelperProgram("console-writer"), folder + "/tool.exe"));
    EXPECT_EQ(TUtility::WinExecAndWait32(u'"' + folder + "/tool\" exit:4", SW_HIDE, INFINITE), 4u);
}

TEST(WinExecAndWait32, ReturnsTheExitCodeOrTheReasonItCouldNotStart) {
    QTemporaryDir dir;
    kolva::test::WriteFile(dir.filePath("plain.txt"), "no program");
    // A program that ran gives its exit code, one that could not start a Windows error code: 2
    // file not found, 3 path not found, 5 access denied. The two share one range, so an exit code
    // of 2 looks like a missing file.
    const struct {
        QString commandLine;
        quint32 result;
    } cases[] = {
        {Writer("exit:0"), 0},
        {Writer("exit:7"), 7},
        {Command("no-such-program"), 2},
        {dir.filePath("missing/folder/prog"), 3},
        {dir.filePath("plain.txt"), 5},
        {dir.path(), 5},
        {"", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUtility::WinExecAndWait32(c.commandLine, SW_SHOWNORMAL, INFINITE), c.result)
            << c.commandLine.toStdString();
}

TEST(WinExecAndWait32, WithoutPathItFindsWhatWinExecFinds) {
    // Removes PATH altogether, so both calls must find the program by a default search. WinExec
    // reports success as a value above 32.
    const kolva::test::ScopedEnv noPath("PATH", std::nullopt);
    EXPECT_GT(TUtility::WinExec("true", SW_HIDE), 32u);
    EXPECT_EQ(TUtility::WinExecAndWait32("false", SW_HIDE, INFINITE), 1u);
}

TEST(WinExecAndWait32, AProgramThatOutlivesItsTimeOutIsKilledAnd259Returned) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // The sleeper is told to sleep far longer than the 1000 ms allowed here; 259 is the Windows
    // code for a process still active.
    EXPECT_EQ(TUtility::WinExecAndWait32(Command("sleeper", "600000 " + pidFile), SW_HIDE, 1000),
              259u);
    const qint64 pid = PidFrom(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Gone(pid)); // killed and collected before the call returned
}

TEST(StartApplication, AMissingProgramRaisesWithTheSystemsMessage) {
    try {
        // The message names the program without its folder. A missing folder gives the path
        // message here, a bare name that is not found the file message below; with no parameters
        // the blank before them stays.
        TUtility::StartApplication("/nergens/Vantu2011.exe", "/AUTO /INIT");
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "Exception");
        EXPECT_EQ(e.Message(), "Error starting \"Vantu2011.exe /AUTO /INIT\",\rMessage: "
                               "The system cannot find the path specified.");
    }
    try {
        TUtility::StartApplication("no-such-program", "");
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Error starting \"no-such-program \",\rMessage: "));
        EXPECT_TRUE(e.Message().endsWith("The system cannot find the file specified."));
    }
}

TEST(StartApplication, ReturnsAtOnceAndCloseApplicationStopsTheProcess) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const _PROCESS_INFORMATION info =
        TUtility::StartApplication(u'"' + HelperProgram("sleeper") + u'"', "600000 " + pidFile);
    ASSERT_TRUE(info.hProcess);
    EXPECT_EQ(qint64(info.dwProcessId), PidFrom(pidFile));
    EXPECT_EQ(info.dwThreadId, info.dwProcessId);
    EXPECT_EQ(info.hProcess->exitCode(), os::StillActive);
    TUtility::CloseApplication(info);
    ASSERT_TRUE(info.hProcess->wait(kPatienceMs));
    // A process ended by a signal reports 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(info.hProcess->exitCode(), 128 + SIGKILL);
}

TEST(KillProcess, StopsAProcessByIdAndRefusesGroupIds) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const _PROCESS_INFORMATION info =
        TUtility::StartApplication(u'"' + HelperProgram("sleeper") + u'"', "600000 " + pidFile);
    const qint64 pid = PidFrom(pidFile);
    EXPECT_TRUE(TUtility::KillProcess(int(pid)));
    ASSERT_TRUE(info.hProcess->wait(kPatienceMs));
    EXPECT_EQ(info.hProcess->exitCode(), 128 + SIGKILL);
    // 0 and -1 would signal our process group or every process: never.
    EXPECT_FALSE(TUtility::KillProcess(0));
    EXPECT_FALSE(TUtility::KillProcess(-1));
    // A negative number addresses the process group with that id, so even our own process id must
    // be refused when negated.
    EXPECT_FALSE(TUtility::KillProcess(-int(::getpid())));
    EXPECT_FALSE(TUtility::KillProcess(0x3FFFFFFF)); // no such process
}

TEST(Launch, AMissingFileStartsNothing) {
    QTemporaryDir dir;
    EXPECT_FALSE(TUtility::Launch(dir.filePath("missing.exe")));
    EXPECT_FALSE(TUtility::Launch(dir.path())); // a folder is no file
    const QString program = dir.filePath("writer");
    ASSERT_TRUE(QFile::copy(HelperProgram("console-writer"), program));
    EXPECT_TRUE(TUtility::Launch(program));
}

TEST(WinExecElevated, WaitsForTheProgramWhileMessagesFlow) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("ran");
    bool handled = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { handled = true; });
    EXPECT_GT(TUtility::WinExecElevated(HelperProgram("console-writer"),
                                        "sleep:300 touch:" + marker, SW_HIDE),
              32u);
    EXPECT_TRUE(QFile::exists(marker)); // it has ended, not merely started
    EXPECT_TRUE(handled);
    EXPECT_EQ(TUtility::WinExecElevated(dir.filePath("missing"), "", SW_SHOWNORMAL), 2u);
}

TEST(WinExecElevated, OnVistaOrSevenItAsksForElevationAndADeclineReturnsAtOnce) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("ran");
    // Windows 7 as reported version switches on the elevation request; in the test above, with no
    // version set, the same helper ran directly.
    const foundation::ScopedWinVersion windows7(TOSVersionInfo{2, 6, 1, 7601});
    // No way to elevate here (no pkexec on the path): refused like a declined prompt.
    const kolva::test::ScopedEnv path("PATH", dir.path().toLocal8Bit());
    EXPECT_EQ(TUtility::WinExecElevated(HelperProgram("console-writer"), "touch:" + marker,
                                        SW_SHOWNORMAL),
              5u);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(Processes, GetProcessesListsExecutableNamesOnly) {
    TStringList list;
    // An entry from before the call must be gone afterwards: the list is replaced, not extended.
    list.Add("oud");
    TUtility::GetProcesses(list);
    ASSERT_GT(list.Count(), 1);
    EXPECT_EQ(list.IndexOf("oud"), -1);
    EXPECT_NE(list.IndexOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), -1);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list[i].startsWith(u'/')) << list[i].toStdString();
}

TEST(Processes, IsProcessLooksForAPartOfTheExecutableName) {
    // The sought text may stand anywhere in the name, in any case. "vantu.exe" is part of
    // MyVantu.exe but not of Vantu2011.exe, where 2011 comes between.
    const struct {
        QString program;
        QString sought;
        bool found;
    } cases[] = {
        {"Vantu.exe", "vantu.exe", true},
        {"MyVantu.exe", "vantu.exe", true},
        {"Vantu2011.exe", "vantu.exe", false},
        {"Vantu2011.exe", "VANTU2011", true},
    };
    for (const auto& c : cases) {
        _PROCESS_INFORMATION info =
            TUtility::StartApplication(u'"' + HelperProgram(c.program) + u'"', "600000");
        EXPECT_EQ(TUtility::IsProcess(c.sought), c.found) << c.program.toStdString();
        EXPECT_EQ(TUtility::IsAnyProcess({"geen-enkel-proces-heet-zo", c.sought}), c.found)
            << c.program.toStdString();
        // The process has to be gone before the next pass: a MyVantu.exe left over would make the
        // search for vantu.exe in the third row succeed.
        TUtility::CloseApplication(info);
        ASSERT_TRUE(info.hProcess->wait(kPatienceMs));
    }
    EXPECT_FALSE(TUtility::IsProcess("geen-enkel-proces-heet-zo"));
    EXPECT_FALSE(TUtility::IsAnyProcess({"geen-enkel-proces-heet-zo", "ook-niet"}));
    EXPECT_FALSE(TUtility::IsAnyProcess({}));
}

} // namespace
