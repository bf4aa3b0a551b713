/*
 * Starts programs with posix_spawn and follows each one through the pid, the pidfd and the
 * optional output pipe held in Impl. Spawn prepares the child's descriptors, signals and arguments
 * and then creates the Impl. wait, waitForOutput and exitCode learn of the end through Impl::reap,
 * which collects the status once and remembers it, while Impl::block sleeps between two looks. A
 * process still running when its object goes is handed to ReapInBackground. Nothing here locks, so
 * an object is for one thread at a time.
 */
#include "platform/os/ChildProcess.h"
#include "platform/os/Descriptor.h"
#include "platform/os/Reaper_p.h"
#include "platform/os/SystemError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace os {

namespace {

// The posix_spawn attribute objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

// `ended` goes from false to true once, and `status` means something only after that. When the
// status was collected elsewhere it stays 0, and exitCode then answers 0.
struct ChildProcess::Impl {
    pid_t pid;
    Descriptor pidfd;
    Descriptor output;
    bool ended = false;
    int status = 0;

    // The child is not yet collected here, so its number still means this process. A failed
    // pidfd_open leaves -1, and block and kill then fall back to other means.
    explicit Impl(pid_t p) : pid(p), pidfd(int(::syscall(SYS_pidfd_open, p, 0))) {}

    // Collects the exit status when the process has ended, or (with `block`) once it ends.
    bool reap(bool block = false) {
        // Once collected, the number may be given to another process, so waitpid must not be asked
        // again.
        if (ended)
            return true;
        int st = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &st, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid)
            status = st;
        // < 0: collected elsewhere (SIGCHLD ignored, a wait for any child), nothing to wait for
        ended = r == pid || r < 0;
        return ended;
    }

    // Sleeps until the process ends, `withOutput` has something, or the time is up.
    void block(qint64 milliseconds, bool withOutput) {
        // What poll returns is not looked at: callers ask reap afterwards, so an interrupted or
        // early wake does no harm.
        pollfd fds[2];
        nfds_t count = 0;
        if (pidfd.get() >= 0)
            fds[count++] = {pidfd.get(), POLLIN, 0};
        if (withOutput && output.get() >= 0)
            fds[count++] = {output.get(), POLLIN, 0};
        // Without a pidfd (an old kernel) the end is noticed by looking again soon.
        const int timeout = pidfd.get() >= 0 ? int(qMin<qint64>(milliseconds, INT_MAX))
                                             : int(qMin<qint64>(milliseconds, 5));
        ::poll(fds, count, timeout);
    }
};

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // `old` takes over the present process, and its destructor collects it or hands it on.
        // Moving d_ directly would drop the Impl without anyone collecting the exit status.
        ChildProcess old(std::move(*this));
        d_ = std::move(other.d_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!d_ || d_->reap())
        return;
    // The program may outlive this object; someone still has to collect its exit status.
    ReapInBackground(d_->pid);
}

quint32 ChildProcess::Spawn(const QByteArray& path, const QStringList& arguments,
                            const SpawnOptions& options, ChildProcess& child) {
    Descriptor readEnd, writeEnd;
    if (options.captureOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return WindowsErrorFromErrno(errno);
        // Only the parent's end is non-blocking, for readAvailable. The child's writes still
        // block, so it waits when the pipe is full.
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
        ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
    }

    SpawnSetup setup;
    if (!options.workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.constData());
    if (options.nullInput)
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput) {
        posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
        if (options.mergeErrors)
            posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 2);
    }
    // File actions run in the order they were added, so this one comes last: the pipe must be
    // copied to 1 and 2 before its own descriptor is closed.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals and the signal mask survive an exec, so both are reset for the child. The
    // two sets take effect only through the flags below.
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&setup.attributes, flags);

    QList<QByteArray> encoded{path};
    for (const String& argument : arguments)
        encoded.append(QFile::encodeName(argument));
    // argv points into the byte arrays of `encoded`, so it is filled only when that list is
    // complete. Path /bin/ls with argument -l gives "/bin/ls", "-l" and the closing null pointer.
    QList<char*> argv;
    for (QByteArray& argument : encoded)
        argv.append(argument.data());
    argv.append(nullptr);

    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes,
                                        argv.data(), environ))
        return WindowsErrorFromErrno(error);
    child.d_ = std::make_unique<Impl>(pid);
    // The parent's write end closes when this function returns. If it stayed open, reading would
    // never reach the end of the output.
    child.d_->output.reset(readEnd.release());
    return WinError::Success;
}

bool ChildProcess::isValid() const {
    return d_ != nullptr;
}

qint64 ChildProcess::processId() const {
    return d_ ? d_->pid : 0;
}

bool ChildProcess::wait(qint64 milliseconds) {
    if (!d_ || d_->reap())
        return true;
    if (milliseconds < 0)
        return d_->reap(true);
    // The deadline is fixed once, so early wakes do not lengthen the wait. Each turn looks for the
    // end before the time, so a process that ended just at the limit still counts as ended.
    const QDeadlineTimer deadline(milliseconds);
    while (!d_->reap()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        d_->block(left, false);
    }
    return true;
}

bool ChildProcess::waitForOutput(qint64 milliseconds) {
    if (!d_ || d_->reap())
        return true;
    // One sleep only: false can mean output, time up or an early wake. Output may still be in the
    // pipe after true, so the caller should read on.
    d_->block(milliseconds < 0 ? INT_MAX : milliseconds, true);
    return d_->reap();
}

int ChildProcess::exitCode() {
    if (!d_)
        return 0;
    // StillActive (259) cannot be mistaken for a real code, since exit codes stop at 255. A
    // process stopped by SIGKILL (9) gives 128 + 9 = 137.
    if (!d_->reap())
        return StillActive;
    if (WIFEXITED(d_->status))
        return WEXITSTATUS(d_->status);
    if (WIFSIGNALED(d_->status))
        return 128 + WTERMSIG(d_->status);
    return 0;
}

bool ChildProcess::kill() {
    if (!d_ || d_->ended)
        return false;
    // A process not yet collected keeps its number, so the signal cannot hit a stranger.
    if (d_->pidfd.get() >= 0)
        return ::syscall(SYS_pidfd_send_signal, d_->pidfd.get(), SIGKILL, nullptr, 0) == 0;
    return ::kill(d_->pid, SIGKILL) == 0;
}

QByteArray ChildProcess::readAvailable(qint64 maximum) {
    QByteArray bytes;
    if (!d_ || d_->output.get() < 0 || maximum <= 0)
        return bytes;
    // Room for `maximum` bytes is taken at once and cut back at the end. With 100 bytes waiting
    // and a maximum of 4096, the first read gives 100, the second EAGAIN, and 100 bytes are
    // returned.
    bytes.resize(maximum);
    qint64 filled = 0;
    while (filled < maximum) {
        const ssize_t n = ::read(d_->output.get(), bytes.data() + filled, size_t(maximum - filled));
        if (n > 0) {
            filled += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The end of the output (or a broken pipe) is final; a closed pipe would otherwise
            // wake every poll at once.
            if (n == 0 || errno != EAGAIN)
                d_->output.reset();
            break;
        }
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace os
