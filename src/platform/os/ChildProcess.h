#pragma once
// Child processes: a program started with its arguments, never through a command interpreter,
// optionally with its output on a pipe that the parent reads while the child runs. Both the
// process control (CreateProcess) and the shell start run their programs through this.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace os {

// The Windows code of a process still running, as an exit code.
inline constexpr int StillActive = 259;

// A command line taken apart by the Windows rules: the program name as CreateProcess reads it
// (up to the first blank or tab, or between double quotes, backslashes literal), the rest as
// SplitCommandLine splits a parameter string.
struct CommandLine {
    String program;
    QStringList arguments;
};
CommandLine ParseCommandLine(const String& commandLine);

// The executable file `program` names, as CreateProcess looks for it: a name with a folder is
// taken as it is (against the current folder when relative); a bare name is looked for in the
// program's own folder, then along PATH (see ProgramSearch_p.h). When nothing is found and the name
// has no extension, the same name with ".exe" is tried. Returns 0 and sets `path`, else a Windows
// error code: 2 file not found, 3 path not found, 5 access denied (a folder or a file without
// execute permission).
quint32 FindProgram(const String& program, QByteArray& path);

struct SpawnOptions {
    // Its own session, away from the parent's terminal (a new console).
    bool newSession = false;
    // The folder the child starts in; empty: the current one.
    QByteArray workingFolder;
    // Standard input from the null device; otherwise the parent's.
    bool nullInput = true;
    // Standard output on a pipe the parent reads; with mergeErrors standard error on it too.
    // Otherwise both are the parent's.
    bool captureOutput = false;
    bool mergeErrors = false;
};

// A started child process. Destroying the object does not stop the process: one still
// running is reaped in the background when it ends. An object that holds no process counts as
// ended with code 0. Move-only.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    // Starts the executable file `path` (absolute when a working folder is given) with
    // `arguments` (argument 0 is `path` itself), with default signal handling and only the
    // standard descriptors inherited. Returns 0 and fills `child`, else a Windows error code
    // (see WindowsErrorFromErrno); `child` is left alone on failure.
    static quint32 Spawn(const QByteArray& path, const QStringList& arguments,
                         const SpawnOptions& options, ChildProcess& child);

    bool isValid() const;
    qint64 processId() const;

    // Waits at most `milliseconds` (negative: without limit) for the process to end; true when
    // it has ended. Blocks the calling thread.
    bool wait(qint64 milliseconds);
    // Like wait, but also returns as soon as the output pipe has something to read (or is
    // closed). True when the process has ended.
    bool waitForOutput(qint64 milliseconds);
    // The exit code once ended (128 + signal number after a signal), StillActive before.
    int exitCode();
    // Stops the process with SIGKILL. False when it could not be signalled.
    bool kill();

    // Reads what the output pipe holds now, at most `maximum` bytes, without blocking. Empty
    // when nothing is waiting or there is no pipe.
    QByteArray readAvailable(qint64 maximum);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace os
