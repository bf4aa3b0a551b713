/*
 * Starts programs from a command line or through the shell, and looks up or stops running ones.
 * Command lines go through Start, which finds the program file before spawning it and reports
 * failure as a nonzero Windows code; its callers turn that into a return code, an exception or an
 * empty text. The captures and the elevated start wait in short steps and run the Qt event loop in
 * between, so other slots may run before they return. A started process belongs to an
 * os::ChildProcess local to the call, except the one StartApplication hands out.
 */
#include "foundation/UtilityProcess.h"

#include "foundation/CaptureLines.h"
#include "foundation/WinDetect.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/ProcessList.h"
#include "platform/os/Shell.h"
#include "platform/os/SystemError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>

namespace {

// Bytes asked of the pipe in one read. Drain repeats the read until nothing comes back, so this
// limits a piece, not the output.
constexpr qint64 kCaptureChunk = 2400;
constexpr qint64 kCaptureExChunk = 40000;
constexpr int kCaptureStepMs = 100;
constexpr int kElevatedStepMs = 50;

// What Application->ProcessMessages does, without tying the process helpers to the GUI library:
// the component check runs them in programs without widgets.
void ProcessMessages() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Starts a command line the way CreateProcess does; 0 or the Windows error code.
quint32 Start(const String& commandLine, const os::SpawnOptions& options, os::ChildProcess& child) {
    const os::CommandLine parsed = os::ParseCommandLine(commandLine);
    QByteArray path;
    // A program that can't be found ends the start here with its own code, so Spawn gets a path
    // that was resolved.
    if (const quint32 code = os::FindProgram(parsed.program, path))
        return code;
    return os::ChildProcess::Spawn(path, parsed.arguments, options, child);
}

// Everything the pipe still holds once the program has ended.
QByteArray Drain(os::ChildProcess& child, qint64 chunk) {
    QByteArray bytes;
    for (QByteArray piece; !(piece = child.readAvailable(chunk)).isEmpty();)
        bytes += piece;
    return bytes;
}

} // namespace

quintptr TUtilityProcess::WinExecElevated(const String& AFilename, const String& AParams,
                                          int Visibility) {
    Q_UNUSED(Visibility);
    const String verb = TWinDetect::IsWinVista() || TWinDetect::IsWin7() ? QStringLiteral("runas")
                                                                         : QStringLiteral("open");
    os::ChildProcess process;
    const quintptr result = os::ShellExecuteEx(
        verb, AFilename, AParams, rtl::ExtractFilePath(AFilename), SW_SHOWNORMAL, process);
    // Up to 32 the shell reports an error, so there is no process to wait for.
    if (result <= 32)
        return result;
    while (!process.wait(kElevatedStepMs))
        ProcessMessages();
    return result;
}

quint32 TUtilityProcess::WinExecAndWait32(const String& Filename, int Visibility,
                                          quint32 ATimeOut) {
    Q_UNUSED(Visibility);
    os::ChildProcess child;
    os::SpawnOptions options;
    options.newSession = true;
    if (const quint32 code = Start(Filename, options, child))
        return code;
    // The time-out is widened to 64 bits, so 3000000000 ms stays positive and can't be taken for
    // the -1 that means no limit.
    const bool ended = child.wait(ATimeOut == INFINITE ? -1 : qint64(ATimeOut));
    // Read before the kill: after a time-out this must be the code of a program still running, not
    // the one SIGKILL leaves behind.
    const int exitCode = child.exitCode();
    if (!ended) {
        child.kill();
        // Waits again, now without limit, so that the killed process has ended before the caller
        // goes on.
        child.wait(-1);
    }
    return quint32(exitCode);
}

_PROCESS_INFORMATION TUtilityProcess::StartApplication(const String& AFilename,
                                                       const String& AParams) {
    auto child = std::make_shared<os::ChildProcess>();
    os::SpawnOptions options;
    options.newSession = true;
    // The first blank outside quotes ends the program name, so a path with blanks must arrive
    // quoted: /opt/my app/run would look for /opt/my.
    if (const quint32 code = Start(AFilename + u' ' + AParams, options, *child)) {
        throw Exception(QStringLiteral("Error starting \"") + rtl::ExtractFileName(AFilename) +
                        u' ' + AParams + QStringLiteral("\",\rMessage: ") +
                        os::SysErrorMessage(code).left(99));
    }
    _PROCESS_INFORMATION info;
    // Both fields share one object, so resetting hProcess alone does not release it.
    info.hProcess = child;
    info.hThread = child;
    info.dwProcessId = quint32(child->processId());
    info.dwThreadId = info.dwProcessId; // the main thread carries the process's number
    return info;
}

void TUtilityProcess::CloseApplication(const _PROCESS_INFORMATION& AProcInfo) {
    if (AProcInfo.hProcess)
        AProcInfo.hProcess->kill();
}

bool TUtilityProcess::KillProcess(int ProcessID) {
    return os::KillProcessById(ProcessID);
}

bool TUtilityProcess::Launch(const String& AFilename) {
    if (!rtl::FileExists(AFilename))
        return false;
    os::ShellExecute(QStringLiteral("open"), AFilename, String(), String(), SW_SHOWNORMAL);
    return true;
}

String TUtilityProcess::winExecWaitAndCapture(const String& FileName) {
    os::ChildProcess child;
    os::SpawnOptions options;
    options.captureOutput = true;
    if (Start(FileName, options, child) != 0)
        return String();
    QByteArray output;
    for (;;) {
        // The end is noted before the pipe is emptied. What the program wrote just before ending
        // is then still read by the Drain below; leaving the loop first would lose it.
        const bool ended = child.waitForOutput(kCaptureStepMs);
        ProcessMessages();
        output += Drain(child, kCaptureChunk);
        if (ended)
            break;
    }
    // NUL bytes go while the text is still raw. Decoding waits for the complete output, so a
    // character of several bytes split between two reads comes out whole.
    output.removeIf([](char c) { return c == '\0'; });
    return rtl::FromOem(output);
}

String TUtilityProcess::winExecWaitAndCaptureEx(const String& ACmdLine,
                                                bool TreatCarriageReturnsAsLineFeeds) {
    os::ChildProcess child;
    os::SpawnOptions options;
    options.captureOutput = true;
    options.mergeErrors = true;
    if (Start(ACmdLine, options, child) != 0)
        return String();
    foundation::CaptureLineSplitter splitter(TreatCarriageReturnsAsLineFeeds);
    for (;;) {
        const bool ended = child.waitForOutput(kCaptureStepMs);
        ProcessMessages();
        if (ended) {
            // The last pass takes everything that is left, however much.
            splitter.feed(Drain(child, kCaptureExChunk));
            break;
        }
        // One read per pass while the program runs, so a program that writes without pause can't
        // hold up the messages; what exceeds 40000 bytes waits for the next pass.
        splitter.feed(child.readAvailable(kCaptureExChunk));
    }
    return splitter.finish();
}

void TUtilityProcess::GetProcesses(TStrings& ProcessList) {
    ProcessList.Clear();
    for (const os::ProcessEntry& process : os::ProcessSnapshot())
        ProcessList.Add(process.exeName);
}

bool TUtilityProcess::IsProcess(const String& sExe) {
    return IsAnyProcess({sExe});
}

bool TUtilityProcess::IsAnyProcess(const QStringList& exes) {
    QStringList wanted;
    // Upper-cased once, before the walk over the processes. Part of a name is enough: "note" finds
    // notepad.exe. An empty list gives false.
    for (const String& exe : exes)
        wanted.append(rtl::UpperCase(exe));
    for (const os::ProcessEntry& process : os::ProcessSnapshot()) {
        const String name = rtl::UpperCase(process.exeName);
        for (const String& exe : wanted)
            if (name.contains(exe))
                return true;
    }
    return false;
}
