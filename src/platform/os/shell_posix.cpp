/*
 * Starts programs and opens documents with the calls and result codes of the Windows shell.
 * ShellExecuteEx checks the working folder, locates the file, picks what to run by verb and kind
 * of file, and spawns it. The new pid goes into a ShellProcess, which must collect the child's
 * exit status once. Its wait, exitCode and destructor all go through Impl::reap, which remembers
 * the end of the process, so they can be called in any order and repeatedly.
 */
#include "platform/os/shell.h"
#include "platform/os/descriptor.h"
#include "platform/os/reaper_p.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

// Cannot be mistaken for a real result: exit codes here reach at most 255, and the codes for
// signals start from 128 and stay below 259 too.
constexpr int StillActive = 259;

} // namespace

struct ShellProcess::Impl {
    pid_t pid = -1;
    Descriptor pidfd;
    bool ended = false;
    int status = 0;

    // pidfd_open may fail, for example on a kernel without it; the descriptor is then negative and
    // wait() falls back to sleeping.
    explicit Impl(pid_t p) : pid(p), pidfd(int(::syscall(SYS_pidfd_open, p, 0))) {}

    // Collects the child's exit status, waiting for its end when `block` is set. Once `ended` is
    // true waitpid is not called again, because the system may by then have given the pid to
    // another process. A result of 0 from waitpid means the child is still running.
    bool reap(bool block) {
        if (ended)
            return true;
        int st = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &st, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            status = st;
            ended = true;
        } else if (r < 0) {
            // Reaped elsewhere (SIGCHLD ignored, a wait for any child): nothing left to wait for.
            ended = true;
        }
        return ended;
    }
};

// Wraps a freshly spawned pid. From then on the ShellProcess is responsible for reaping that
// child.
struct ShellProcessAccess {
    static ShellProcess make(pid_t pid) {
        ShellProcess process;
        process.d_ = std::make_unique<ShellProcess::Impl>(pid);
        return process;
    }
};

ShellProcess::ShellProcess() = default;
ShellProcess::ShellProcess(ShellProcess&& other) noexcept = default;

ShellProcess& ShellProcess::operator=(ShellProcess&& other) noexcept {
    if (this != &other) {
        // The process held so far moves into `old`, whose destructor reaps it or hands it to the
        // background. Overwriting `d_` directly would skip that and could leave a zombie.
        ShellProcess old(std::move(*this));
        d_ = std::move(other.d_);
    }
    return *this;
}

ShellProcess::~ShellProcess() {
    if (!d_ || d_->reap(false))
        return;
    // A started program outlives its starter; someone still has to collect its exit status.
    ReapInBackground(d_->pid);
}

bool ShellProcess::isValid() const {
    return d_ != nullptr;
}

qint64 ShellProcess::processId() const {
    return d_ ? d_->pid : 0;
}

// True once the process has ended, and also when there is none. A negative time waits without
// limit, while 0 just looks.
bool ShellProcess::wait(int milliseconds) {
    if (!d_ || d_->reap(false))
        return true;
    if (milliseconds < 0)
        return d_->reap(true);
    const QDeadlineTimer deadline(milliseconds);
    while (!d_->reap(false)) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        // A pidfd becomes readable when its process ends, so poll wakes at once. Without one the
        // state is looked at every 5 ms or less: with 12 ms left it sleeps 5, with 3 left it
        // sleeps 3. An interrupted poll or sleep does no harm, as the loop recomputes the time
        // left.
        if (d_->pidfd.get() >= 0) {
            pollfd p{d_->pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, int(left));
        } else {
            ::usleep(useconds_t(std::min<qint64>(left, 5) * 1000));
        }
    }
    return true;
}

// A process ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137. A child reaped
// elsewhere keeps status 0, which reads as a normal exit with code 0.
int ShellProcess::exitCode() {
    if (!d_)
        return 0;
    if (!d_->reap(false))
        return StillActive;
    if (WIFEXITED(d_->status))
        return WEXITSTATUS(d_->status);
    if (WIFSIGNALED(d_->status))
        return 128 + WTERMSIG(d_->status);
    return 0;
}

namespace {

// Translates errno values from both the file lookup and posix_spawn, which also returns the errors
// of the child's chdir and exec.
quintptr ResultOf(int error) {
    switch (error) {
    case ENOENT:
        return ShellResult::FileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return ShellResult::PathNotFound;
    case EACCES:
    case EPERM:
        return ShellResult::AccessDenied;
    case ENOEXEC:
        return ShellResult::BadFormat;
    case ETXTBSY:
        return ShellResult::SharingViolation;
    case ENOMEM:
    case EAGAIN:
        return ShellResult::OutOfMemory;
    default:
        return ShellResult::OutOfResources;
    }
}

bool IsExecutable(const QByteArray& path, const struct stat& st) {
    return !S_ISDIR(st.st_mode) && ::access(path.constData(), X_OK) == 0;
}

QStringList SearchPath() {
    // An unset PATH gets the default folders; a PATH that is set but empty gives one empty entry,
    // which FindInPath takes as the current folder.
    const QByteArray path = qgetenv("PATH");
    return QString::fromLocal8Bit(path.isNull() ? QByteArray("/usr/local/bin:/usr/bin:/bin") : path)
        .split(u':');
}

// The program `name` along PATH, as execvp would find it; empty when there is none.
QByteArray FindInPath(const String& name, const String& currentFolder) {
    for (const String& folder : SearchPath()) {
        const String base = folder.isEmpty() ? currentFolder : folder;
        const QByteArray candidate = QFile::encodeName(QDir(base).absoluteFilePath(name));
        struct stat st {};
        if (::stat(candidate.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            IsExecutable(candidate, st))
            return candidate;
    }
    return {};
}

// What Locate found: `program` decides between running the file itself and opening it as a
// document.
struct Target {
    QByteArray path;
    bool program = false;
};

// Finds `file` the way the shell does; a result code when it cannot.
quintptr Locate(const String& file, const String& folder, Target& target) {
    if (file.isEmpty())
        return ShellResult::FileNotFound;
    // A name without a slash is looked up in the working folder first and then along PATH. A file
    // present in the folder wins even when it is not executable, and is then treated as a
    // document.
    const bool bare = !file.contains(u'/');
    target.path = QFile::encodeName(QDir(folder).absoluteFilePath(file));
    struct stat st {};
    if (::stat(target.path.constData(), &st) == 0) {
        target.program = IsExecutable(target.path, st);
        return 0;
    }
    const int error = errno;
    if (error == ENOENT && bare) {
        target.path = FindInPath(file, folder);
        target.program = true;
        return target.path.isEmpty() ? ShellResult::FileNotFound : 0;
    }
    // Tells a missing file from a missing folder: for `/srv/docs/a.pdf` the answer is FileNotFound
    // when `/srv/docs` exists, else PathNotFound.
    if (error == ENOENT) {
        const QByteArray parent = QFile::encodeName(QFileInfo(target.path).absolutePath());
        struct stat up {};
        const bool parentThere = ::stat(parent.constData(), &up) == 0 && S_ISDIR(up.st_mode);
        return parentThere ? ShellResult::FileNotFound : ShellResult::PathNotFound;
    }
    return ResultOf(error);
}

// A new process for `argv`, in its own session, with default signal handling and only the
// standard descriptors inherited; an errno value on failure.
int Spawn(const QByteArray& program, const QList<QByteArray>& argv, const QByteArray& folder,
          pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child changes folder before it executes the program, so a relative `program` would be
    // resolved against `folder`. The callers pass absolute paths.
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    // These pointers borrow the memory of `argv`, which must stay unchanged until posix_spawn
    // returns. The closing null marks the end of the list.
    QList<char*> pointers;
    for (const QByteArray& a : argv)
        pointers.append(const_cast<char*>(a.constData()));
    pointers.append(nullptr);
    const int error =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

QList<QByteArray> Arguments(const QStringList& arguments) {
    QList<QByteArray> encoded;
    for (const String& a : arguments)
        encoded.append(a.toLocal8Bit());
    return encoded;
}

} // namespace

quintptr ShellExecuteEx(const String& verb, const String& file, const String& params,
                        const String& directory, int showCmd, ShellProcess& process) {
    Q_UNUSED(showCmd);
    const bool open = verb.isEmpty() || verb.compare(u"open", Qt::CaseInsensitive) == 0;
    const bool runas = verb.compare(u"runas", Qt::CaseInsensitive) == 0;

    const String folder =
        directory.isEmpty() ? QDir::currentPath() : QDir(directory).absolutePath();
    const QByteArray encodedFolder = QFile::encodeName(folder);
    struct stat st {};
    // Checked before anything else, because a missing working folder would otherwise appear as
    // ENOENT from Spawn for a program found along PATH, and be reported as a missing file.
    if (::stat(encodedFolder.constData(), &st) != 0)
        return errno == EACCES ? ShellResult::AccessDenied : ShellResult::PathNotFound;
    if (!S_ISDIR(st.st_mode))
        return ShellResult::PathNotFound;

    Target target;
    // Comes before the verb is judged, so a missing file with an unknown verb gives FileNotFound
    // and not NoAssociation.
    if (const quintptr failure = Locate(file, folder, target))
        return failure;
    if (!open && !runas)
        return ShellResult::NoAssociation;

    QByteArray program;
    QList<QByteArray> argv;
    // Four cases: a program is started directly for open and through pkexec for runas; a document
    // goes to xdg-open for open and has no association for runas. The returned process is the one
    // spawned here, so for a document it stands for xdg-open and not for the application showing
    // it.
    if (target.program && open) {
        program = target.path;
        argv = QList<QByteArray>{target.path} + Arguments(SplitCommandLine(params));
    } else if (target.program) {
        program = FindInPath(QStringLiteral("pkexec"), folder);
        if (program.isEmpty())
            return ShellResult::AccessDenied;
        argv = QList<QByteArray>{program, target.path} + Arguments(SplitCommandLine(params));
    } else if (open) {
        program = FindInPath(QStringLiteral("xdg-open"), folder);
        if (program.isEmpty())
            return ShellResult::NoAssociation;
        // `params` has no use for a document and is not passed on.
        argv = {program, target.path};
    } else {
        return ShellResult::NoAssociation;
    }

    pid_t pid = -1;
    if (const int error = Spawn(program, argv, encodedFolder, pid))
        return ResultOf(error);
    // Reached after a successful start; on failure the caller's `process` keeps what it held.
    process = ShellProcessAccess::make(pid);
    return ShellResult::Started;
}

quintptr ShellExecute(const String& verb, const String& file, const String& params,
                      const String& directory, int showCmd) {
    // Destroyed on return, which leaves a still running child to the background reaper.
    ShellProcess process;
    return ShellExecuteEx(verb, file, params, directory, showCmd, process);
}

} // namespace os
