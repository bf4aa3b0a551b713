#pragma once
// Starting programs and waiting for them, capturing their console output, stopping processes,
// and listing or looking for running processes.
//
// A command line is split by the Windows rules (the program name up to the first blank unless
// quoted, the arguments as os::SplitCommandLine splits them) and the program is started
// directly, never through a command interpreter. A bare program name is looked for in the
// program's own folder, then along PATH; ".exe" is tried when the name has none.

#include "platform/rtl/String.h"

#include <memory>

class TStrings;
namespace os {
class ChildProcess;
}

// Show modes of a started program's window; here they are accepted and have no effect.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Waits without a limit.
inline constexpr quint32 INFINITE = 0xFFFFFFFF;

// A started process as StartApplication hands it out. The process "handles" are one shared
// child-process object, released with the last copy of the record; releasing it never stops
// the process. There is no separate primary-thread handle: hThread is the process too.
struct _PROCESS_INFORMATION {
    std::shared_ptr<os::ChildProcess> hProcess;
    std::shared_ptr<os::ChildProcess> hThread;
    quint32 dwProcessId = 0;
    quint32 dwThreadId = 0;
};

struct TUtilityProcess {
    // Starts `AFilename` with `AParams` through the shell ("runas" when TWinDetect says Vista
    // or 7, else "open"; working folder the file's own) and waits, handling window messages in
    // 50 ms steps, until the started process has ended. `Visibility` is not used. Returns the
    // shell's result: above 32 when the program was started and has ended, else the shell's
    // error code, at once (a declined elevation, a missing file). Main thread only.
    static quintptr WinExecElevated(const String& AFilename, const String& AParams, int Visibility);
    // Starts the command line `Filename` in a session of its own and waits for it at most
    // `ATimeOut` milliseconds (INFINITE: without limit), handling no messages. Returns its exit
    // code; after a time-out the process is killed and 259 is returned; when it cannot be
    // started, the Windows error code (2 file not found, 3 path not found, 5 access denied).
    static quint32 WinExecAndWait32(const String& Filename, int Visibility, quint32 ATimeOut);
    // Starts `AFilename` + " " + `AParams` as a command line in a session of its own and
    // returns at once. Raises Exception "Error starting \"<file name> <params>\",\rMessage:
    // <system message>" when the program cannot be started.
    static _PROCESS_INFORMATION StartApplication(const String& AFilename, const String& AParams);
    // Stops the process of `AProcInfo` (SIGKILL: its exit code reads 137, not 4).
    static void CloseApplication(const _PROCESS_INFORMATION& AProcInfo);
    // Stops process `ProcessID` with SIGKILL; true when it was signalled. False for an id below
    // 1, which would address a process group.
    static bool KillProcess(int ProcessID);
    // False when no file `AFilename` exists; otherwise asks the shell to open it and returns
    // true whatever the shell answers.
    static bool Launch(const String& AFilename);

    // Runs the command line and returns its standard output, decoded from the OEM code page;
    // standard error stays the caller's. Handles window messages while it waits. Empty when
    // the program cannot be started.
    static String winExecWaitAndCapture(const String& FileName);
    // Runs the command line with standard output and standard error on one pipe, read while it
    // runs, and returns the output as lines (see foundation::CaptureLineSplitter), each followed
    // by CR LF. Handles window messages while it waits. Empty when the program cannot be
    // started.
    static String winExecWaitAndCaptureEx(const String& ACmdLine,
                                          bool TreatCarriageReturnsAsLineFeeds);

    // Clears `ProcessList` and adds the executable file name (without folder) of every running
    // process, in ascending order of process id.
    static void GetProcesses(TStrings& ProcessList);
    // True when the executable file name of a running process contains `sExe`, compared in
    // upper case (ASCII letters).
    static bool IsProcess(const String& sExe);
    // True when the executable file name of a running process contains one of `exes`, compared
    // as IsProcess does; one look at the process list serves all of them.
    static bool IsAnyProcess(const QStringList& exes);
};
