#include "loader/LoaderInstall.h"

#include "platform/os/registry.h"
#include "platform/rtl/CodePage.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace kolva::test {

namespace {

void copyProgram(const QString& from, const QString& to) {
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
}

} // namespace

LoaderInstall::LoaderInstall() {
    for (const char* folder : {"EXE", "elsewhere", "registry", "odbc", "data/database"})
        QDir().mkpath(root() + QString::fromLatin1(folder));
    // The update server of the installation refuses at once (nothing listens on port 1), so a
    // real connectivity test answers quickly and the same everywhere.
    setSetting(QStringLiteral("UpdateServer"), QStringLiteral("http://127.0.0.1:1"));
}

void LoaderInstall::setSetting(const QString& name, const QString& value) const {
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

LoaderRun LoaderInstall::run(const QStringList& arguments, const QString& cwd,
                             const QProcessEnvironment& environment) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("KOLVA_REGISTRY_DIR"), root() + QStringLiteral("registry"));
    env.insert(QStringLiteral("ODBCSYSINI"), root() + QStringLiteral("odbc"));
    env.insert(environment);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(cwd);
    process.start(app() + QStringLiteral("Kolva.exe"), arguments);
    LoaderRun result;
    result.finished = process.waitForFinished(120'000);
    if (!result.finished)
        process.kill();
    result.exitCode = process.exitCode();
    result.errors = process.readAllStandardError();
    result.log = LogMessages(ReadFile(app() + QStringLiteral("Kolva.log")));
    return result;
}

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
