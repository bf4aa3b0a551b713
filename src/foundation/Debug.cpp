#include "foundation/Debug.h"

#include "foundation/LogFormat.h"
#include "foundation/LogLocation_p.h"
#include "foundation/UtilityDiagnostics.h"
#include "foundation/UtilityPaths.h"
#include "foundation/UtilityStart.h"
#include "platform/os/CurrentProcess.h"
#include "platform/os/FileOps.h"
#include "platform/os/SharedAppendFile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileName.h"

#include <QFile>
#include <QMutex>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// The log folder lives as long as the library: set before main() runs, cleared at exit.
class LogFolderSetting {
public:
    LogFolderSetting() { folder_ = TUtilityPaths::AppRoot(); }
    ~LogFolderSetting() { set(String()); }
    String get() const {
        QMutexLocker lock(&mutex_);
        return folder_;
    }
    void set(const String& folder) {
        QMutexLocker lock(&mutex_);
        folder_ = folder;
    }

private:
    mutable QMutex mutex_;
    String folder_;
};

LogFolderSetting& logFolder() {
    static LogFolderSetting setting;
    return setting;
}
// Runs the setting's constructor while the program starts, before any window exists.
[[maybe_unused]] const bool kLogFolderInitialised = (logFolder(), true);

// A debugger is attached when /proc names a tracer. Looked up at most once a second: a
// debugger may attach at any time, but the log must not pay for the look-up on every entry.
bool debuggerAttached() {
    using Clock = std::chrono::steady_clock;
    static std::atomic<Clock::rep> checkedAt{0};
    static std::atomic<bool> attached{false};
    const auto now = Clock::now().time_since_epoch().count();
    if (checkedAt.load(std::memory_order_relaxed) == 0 ||
        now - checkedAt.load(std::memory_order_relaxed) > Clock::period::den) {
        attached = os::DebuggerAttached();
        checkedAt = now;
    }
    return attached;
}

QByteArray timestamp() {
    return rtl::ToAnsi(rtl::FormatDateTime(QStringLiteral("dd/mm/yy hh:mm:ss"), rtl::Now()));
}

// The parts of the prefix that change at most once a second. Entries written within the same
// second share them: the time-zone and host-name look-ups behind them cost more system calls
// than writing the entry itself.
struct SecondParts {
    QByteArray stamp;
    QByteArray machine;
};

SecondParts secondParts() {
    static QMutex mutex;
    static std::time_t cachedSecond = -1;
    static SecondParts cached;
    const std::time_t now = std::time(nullptr);
    QMutexLocker lock(&mutex);
    if (now != cachedSecond) {
        cached = {timestamp(), rtl::ToAnsi(TUtilityDiagnostics::GetMachineName())};
        cachedSecond = now;
    }
    return cached;
}

QByteArray header(const QByteArray& stamp) {
    const String appPath = TUtilityPaths::AppPath();
    using foundation::logformat::Escaped;
    const QByteArray first =
        "Log for \"" + rtl::ToAnsi(Escaped(rtl::ExtractFileName(appPath))) + "\" v" +
        rtl::ToAnsi(Escaped(TUtilityStart::GetFileInfo(appPath, viFileVersion))) + " started @ " +
        stamp;
    return first + "\r\n" + QByteArray(120, '-') + "\r\n";
}

// The name the temporary files of new logs start with, in the log's folder.
constexpr char kTemporaryLogPrefix[] = ".~log-";

// Appends one entry to `fileName`; a new file gets the header first. An existing file over
// `sizeLimit` bytes (when 0 or more) is left alone: OverLimit.
os::AppendResult append(const QByteArray& fileName, const QByteArray& location,
                        const QByteArray& message, qint64 sizeLimit = -1) {
    const SecondParts parts = secondParts();
    const QByteArray prefix = foundation::logformat::Prefix(
        parts.stamp, os::ProgramLoadAddress(), os::CurrentThreadId(), parts.machine, location);
    return os::AppendToSharedFile(
        fileName, [&] { return header(parts.stamp); },
        foundation::logformat::Entry(prefix, message), kTemporaryLogPrefix, sizeLimit);
}

} // namespace

namespace {

String logFileName(const String& configured) {
    return foundation::logfile::LogFolderFor(configured) + foundation::logfile::LogFileBaseName();
}

} // namespace

String TDebug::LogFolder() {
    return logFolder().get();
}

void TDebug::setLogFolder(const String& folder) {
    logFolder().set(folder);
}

namespace {

// The log file's name in the forms one entry needs. It follows from the log folder alone, so
// each thread keeps the last one it made, until creating the file there is refused.
struct LogName {
    String folder;
    String name;
    QByteArray encoded; // for opening
    bool wildcards = false;
};

LogName currentLogName(bool refresh = false) {
    thread_local LogName last;
    const String configured = TDebug::LogFolder();
    if (refresh || last.name.isEmpty() || configured != last.folder) {
        last.folder = configured;
        last.name = logFileName(configured);
        last.encoded = QFile::encodeName(last.name);
        last.wildcards = rtl::ExtractFileName(last.name).contains(u'*') ||
                         rtl::ExtractFileName(last.name).contains(u'?');
    }
    return last;
}

// Archives the log when it has outgrown the bound.
void archiveIfTooLarge(const LogName& log) {
    TUtilityDiagnostics::CheckFileOverflow(log.name, int(foundation::logformat::kMaxLogSize));
}

// Appends the entry to the log, archiving the log first when it has outgrown the bound. The
// size comes with the append itself; a name with wildcards, which may stand for several files,
// has the full check every time.
os::AppendResult appendToLog(const LogName& log, const QByteArray& location,
                             const QByteArray& message) {
    if (log.wildcards) {
        archiveIfTooLarge(log);
        return append(log.encoded, location, message);
    }
    const os::AppendResult result =
        append(log.encoded, location, message, foundation::logformat::kMaxLogSize);
    if (result != os::AppendResult::OverLimit)
        return result;
    archiveIfTooLarge(log);
    return append(log.encoded, location, message);
}

// One entry as a line on standard error.
void toStandardError(const String& location, const String& msg) {
    using foundation::logformat::Escaped;
    std::fprintf(stderr, "%s\n",
                 qPrintable(Escaped(location) + QStringLiteral(" - ") + Escaped(msg)));
}

} // namespace

String TDebug::LogFileName() {
    return currentLogName().name;
}

// Every entry passes here, so no caller can forget to escape the text it got from outside: one
// entry is one line of its own, and only the log itself breaks it, when wrapping a long one.
void TDebug::log(const String& msg, const String& location) {
    using foundation::logformat::Escaped;
    const bool debugger = debuggerAttached();
    if (debugger)
        toStandardError(location, msg);
    try {
        const QByteArray ansiLocation = rtl::ToAnsi(Escaped(location));
        const QByteArray ansiMessage = rtl::ToAnsi(Escaped(msg));
        LogName log = currentLogName();
        os::AppendResult result = appendToLog(log, ansiLocation, ansiMessage);
        if (result == os::AppendResult::FolderRefused) {
            // The folder let the check pass but not the file: from now on the log goes elsewhere.
            foundation::logfile::RefuseLogFolder(log.folder);
            const QByteArray refused = log.encoded;
            log = currentLogName(true);
            if (log.encoded != refused)
                result = appendToLog(log, ansiLocation, ansiMessage);
        }
        // Where no log can be written at all, the entry reaches standard error rather than
        // nowhere (a debugger's copy above excepted).
        if (result != os::AppendResult::Written && !debugger)
            toStandardError(location, msg);
    } catch (...) {
        // A log call never fails towards its caller.
    }
}

void TDebug::log(const String& fmt, const TVarRecs& args, const String& location) {
    log(Format(fmt, args), location);
}
