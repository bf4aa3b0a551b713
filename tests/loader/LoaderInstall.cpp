#include "loader/LoaderInstall.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/CodePage.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kolva::test {

namespace {

// QFile::copy refuses to overwrite, so an earlier copy is removed first. A failed ASSERT_TRUE
// leaves only this helper; the caller goes on with the failure recorded.
void copyProgram(const QString& from, const QString& to) {
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
}

} // namespace

LoaderInstall::LoaderInstall() {
    for (const char* folder : {"EXE", "elsewhere", "registry", "odbc", "data/database", "state"})
        QDir().mkpath(root() + QString::fromLatin1(folder));
    // The update server of the installation refuses at once (nothing listens on port 1), so a
    // real connectivity test answers quickly and the same everywhere.
    setSetting(QStringLiteral("UpdateServer"), QStringLiteral("http://127.0.0.1:1"));
}

void LoaderInstall::setSetting(const QString& name, const QString& value) const {
    // This process writes the registry itself, so it needs the same folder that run() gives the
    // child. Declared before settings, the variable outlives it.
    const ScopedEnv registry("KOLVA_REGISTRY_DIR",
                             (root() + QStringLiteral("registry")).toLocal8Bit());
    TRegistry settings;
    settings.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(settings.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
    settings.WriteString(name, value);
}

void LoaderInstall::installLoader(const QString& program) {
    copyProgram(program, app() + QStringLiteral("Kolva.exe"));
}

void LoaderInstall::installCore(const QString& program) {
    copyProgram(program, app() + QStringLiteral("KolvaCore.exe"));
}

void LoaderInstall::writeLogo(const QByteArray& bytes) {
    WriteFile(root() + QStringLiteral("data/layout/Special/logo.txt"), bytes);
}

void LoaderInstall::installForOrdinaryUser() {
    ordinaryUser_ = true;
    constexpr auto kReadable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The core stand-in notes its start beside itself: that one file stays open to all.
    const QString started = app() + QStringLiteral("KolvaCore.started");
    // Made empty now, because a loader that may not write the folder could not create it later. An
    // empty file counts as no starts in coreRuns.
    WriteFile(started, {});
    QFile::setPermissions(started,
                          kReadable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    QFile::setPermissions(stateFolder(),
                          kReadable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    for (const QString& file : QDir(root() + QStringLiteral("registry")).entryList(QDir::Files))
        QFile::setPermissions(root() + QStringLiteral("registry/") + file,
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The empty name is the root itself. QTemporaryDir makes it for its owner alone, so without
    // this "nobody" could not even reach the program.
    for (const char* folder : {"", "EXE", "elsewhere", "registry", "odbc", "data", "data/database"})
        QFile::setPermissions(root() + QString::fromLatin1(folder), kReadable);
}

void LoaderInstall::returnToOwner() {
    ordinaryUser_ = false;
    for (const QString& file : QDir(root() + QStringLiteral("registry")).entryList(QDir::Files))
        QFile::setPermissions(root() + QStringLiteral("registry/") + file,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::ReadOther);
    for (const char* folder :
         {"", "EXE", "elsewhere", "registry", "odbc", "data", "data/database"}) {
        const QString path = root() + QString::fromLatin1(folder);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    }
}

LoaderRun LoaderInstall::run(const QStringList& arguments, const QString& cwd,
                             const QProcessEnvironment& environment,
                             const QStringList& removed) const {
    // The order decides who wins: the caller's variables override the fixed ones and can bring
    // DISPLAY back, and a name in `removed` is gone even if the caller also set it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("KOLVA_REGISTRY_DIR"), root() + QStringLiteral("registry"));
    env.insert(QStringLiteral("ODBCSYSINI"), root() + QStringLiteral("odbc"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder());
    env.insert(environment);
    for (const QString& name : removed)
        env.remove(name);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(cwd);
    // Only root can switch to another user; for anyone else the permissions already taken away do
    // the work.
    if (ordinaryUser_ && geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                  app() + QStringLiteral("Kolva.exe")} +
                          arguments);
    else
        process.start(app() + QStringLiteral("Kolva.exe"), arguments);
    LoaderRun result;
    // The bound is 120 seconds. False also covers a program that did not start, so callers check
    // `finished` before they rely on the exit code.
    result.finished = process.waitForFinished(120'000);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitCode();
    result.errors = process.readAllStandardError();
    result.output = process.readAllStandardOutput();
    // The application folder comes first and a log found there wins; the state folder counts only
    // without one.
    for (const QString& folder : {app(), stateFolder() + QStringLiteral("kolva/")})
        if (QFile::exists(folder + QStringLiteral("Kolva.log")) && result.logFile.isEmpty())
            result.logFile = folder + QStringLiteral("Kolva.log");
    if (!result.logFile.isEmpty())
        for (const QString& message : LogMessages(ReadFile(result.logFile)))
            (message.startsWith(QStringLiteral("Start van ")) ? result.starts : result.log)
                << message;
    return result;
}

// The file is read at least once, so expecting 0 returns at once and shows only that no start is
// recorded yet. After 60 seconds the list is returned as it is, so callers still compare its size.
QStringList LoaderInstall::coreRuns(int expected) const {
    QStringList runs;
    QElapsedTimer waited;
    waited.start();
    do {
        runs.clear();
        const QByteArray marker = ReadFile(app() + QStringLiteral("KolvaCore.started"));
        for (const QByteArray& line : marker.split('\n'))
            if (line.startsWith("cwd="))
                runs << QString::fromLocal8Bit(line);
        if (runs.size() >= expected)
            break;
        QThread::msleep(20);
    } while (waited.elapsed() < 60'000);
    return runs;
}

QStringList LogMessages(const QByteArray& log) {
    constexpr int kPrefix = 79;
    QStringList messages;
    const QList<QByteArray> lines = log.split('\n');
    // A line of 90 characters plus "\r" gives a message of 11. A non-empty line of 79 or fewer
    // still counts, as an empty message.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            messages << rtl::FromAnsi(line.mid(kPrefix));
    }
    return messages;
}

} // namespace kolva::test
