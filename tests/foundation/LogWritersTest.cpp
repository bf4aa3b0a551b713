// The log written by other processes: several at once, on file systems without hard links, by
// a user who may not write the program's folder, and after a creator was killed.

#include "foundation/Debug.h"
#include "platform/os/Descriptor.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using kolva::test::ReadFile;

namespace {

const QRegularExpression kEntry(QStringLiteral(
    R"(^\d\d\D\d\d\D\d\d \d\d\D\d\d\D\d\d \[\d{5}:\d{5}\] \[.{15}\]  \[log_writer               \] )"
    R"(writer (\d) entry (\d+) x{200}\r$)"));

// Starts a log_writer helper with `env` added to the test's environment, as the user `as` when
// one is given.
std::unique_ptr<QProcess> startWriter(const QString& program, int writer, int entries,
                                      const std::map<QString, QString>& env,
                                      const passwd* as = nullptr) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        environment.insert(name, value);
    process->setProcessEnvironment(environment);
    if (as) {
        const uid_t uid = as->pw_uid;
        const gid_t gid = as->pw_gid;
        process->setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(125);
        });
    }
    process->start(program, {QString::number(writer), QString::number(entries)});
    return process;
}

// The lines of a log written by log_writer processes, checked: one header at the top, then
// only whole entries. Returns the number of entries of each writer.
std::map<int, int> checkLog(const QString& fileName) {
    QList<QByteArray> lines = ReadFile(fileName).split('\n');
    lines.removeLast();
    std::map<int, int> perWriter;
    EXPECT_GE(lines.size(), 2);
    if (lines.size() < 2)
        return perWriter;
    EXPECT_TRUE(lines[0].startsWith("Log for \"log_writer\" v")) << lines[0].constData();
    EXPECT_EQ(lines[1], QByteArray(120, '-') + '\r');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = kEntry.match(QString::fromLatin1(lines[i]));
        EXPECT_TRUE(m.hasMatch()) << i << ": " << lines[i].constData();
        if (m.hasMatch())
            ++perWriter[m.captured(1).toInt()];
    }
    return perWriter;
}

struct Filesystem {
    const char* name;
    bool preload;           // link() refused with EPERM
    bool noExclusiveRename; // renameat2(RENAME_NOREPLACE) refused with EINVAL as well
};

class ConcurrentWriters : public ::testing::TestWithParam<Filesystem> {};

TEST_P(ConcurrentWriters, OneHeaderAtTheTopAndEveryEntryWhole) {
    constexpr int kWriters = 4;
    constexpr int kEntries = 150;
    QTemporaryDir dir;
    std::map<QString, QString> env{{QStringLiteral("KOLVA_LOG_FOLDER"), dir.path()}};
    if (GetParam().preload) {
        env[QStringLiteral("LD_PRELOAD")] = kolva::test::HelperProgram("no_hardlinks.so");
        // Under AddressSanitizer the shim comes after its runtime only when told it may.
        env[QStringLiteral("ASAN_OPTIONS")] =
            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0");
    }
    if (GetParam().noExclusiveRename)
        env[QStringLiteral("KOLVA_NO_EXCLUSIVE_RENAME")] = QStringLiteral("1");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(startWriter(kolva::test::HelperProgram("log_writer"), w, kEntries, env));
    QByteArray errors;
    for (auto& process : writers) {
        ASSERT_TRUE(process->waitForFinished(120000));
        errors += process->readAllStandardError();
        ASSERT_EQ(process->exitCode(), 0) << errors.constData();
    }
    // The shim says so whenever it refuses, so these show that it took effect.
    EXPECT_EQ(errors.contains("no_hardlinks: link refused"), GetParam().preload);
    EXPECT_EQ(errors.contains("no_hardlinks: renameat2 refused"), GetParam().noExclusiveRename);

    const std::map<int, int> perWriter = checkLog(dir.filePath(QStringLiteral("log_writer.log")));
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(perWriter.count(w) ? perWriter.at(w) : 0, kEntries) << "writer " << w;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("log_writer.log")});
}

INSTANTIATE_TEST_SUITE_P(Filesystems, ConcurrentWriters,
                         ::testing::Values(Filesystem{"HardLinks", false, false},
                                           Filesystem{"NoHardLinks", true, false},
                                           Filesystem{"NoHardLinksNorExclusiveRename", true, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A folder the writer may not write into: owned by root when the test runs as root (the writer
// then runs as nobody), else taken the write permission.
struct UnwritableCase {
    const char* name;
    bool explicitFolder; // LogFolder set to a folder of its own, else the program's folder
};

class UnwritableFolder : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFolder, LogGoesToTheStateFolderAndStandardErrorSaysSoOnce) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString programFolder = dir.filePath(QStringLiteral("program"));
    const QString logFolder = dir.filePath(QStringLiteral("logs"));
    const QString state = dir.filePath(QStringLiteral("state"));
    for (const QString& folder : {programFolder, logFolder, state})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = programFolder + QStringLiteral("/log_writer");
    ASSERT_TRUE(QFile::copy(kolva::test::HelperProgram("log_writer"), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);

    const bool root = ::geteuid() == 0;
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && !nobody)
        GTEST_SKIP() << "running as root and there is no user nobody to write as";
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(state).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    else
        for (const QString& folder : {programFolder, logFolder})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    std::map<QString, QString> env{
        {QStringLiteral("XDG_STATE_HOME"), state},
        {QStringLiteral("KOLVA_LOG_FOLDER"), GetParam().explicitFolder ? logFolder : QString()},
        // Another user may not read the leak suppressions of the build.
        {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")}};
    const auto writer = startWriter(program, 7, 3, env, nobody);
    ASSERT_TRUE(writer->waitForFinished(60000));
    const QByteArray errors = writer->readAllStandardError();
    ASSERT_EQ(writer->exitCode(), 0) << errors.constData();

    const QString logFile = state + QStringLiteral("/kolva/log_writer.log");
    EXPECT_EQ(checkLog(logFile), (std::map<int, int>{{7, 3}}));
    const QString which = GetParam().explicitFolder ? QStringLiteral("de map ") + logFolder + u'/'
                                                    : QStringLiteral("de map van het programma");
    EXPECT_EQ(QString::fromLocal8Bit(errors),
              QStringLiteral("Kolva: %1 is niet beschrijfbaar; het logboek staat in %2\n")
                  .arg(which, logFile));
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/log_writer.log")));
    EXPECT_FALSE(QFile::exists(logFolder + QStringLiteral("/log_writer.log")));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder,
                         ::testing::Values(UnwritableCase{"ProgramFolder", false},
                                           UnwritableCase{"ExplicitLogFolder", true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// On a file system without hard links a creator makes the log in place and holds a lock on the
// folder until its header is in; a writer that finds the log empty waits for that lock.
TEST(LogFolderLock, AWriterOfAnEmptyLogWaitsForTheHeader) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log_writer.log"));
    kolva::test::WriteFile(log, QByteArray());
    os::Descriptor folder(
        ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(folder.get(), LOCK_EX), 0);
    const auto writer = startWriter(kolva::test::HelperProgram("log_writer"), 3, 1,
                                    {{QStringLiteral("KOLVA_LOG_FOLDER"), dir.path()}});
    // Time for the writer to reach the log; had it not waited, its entry would come first.
    writer->waitForFinished(1500);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Log for \"log_writer\" v started @ 01-01-24 00:00:00\r\n" + QByteArray(120, '-') +
               "\r\n");
    file.close();
    folder.reset();
    ASSERT_TRUE(writer->waitForFinished(60000));
    EXPECT_EQ(checkLog(log), (std::map<int, int>{{3, 1}}));
}

TEST(LogLeftovers, NewLogRemovesTemporaryFilesOfKilledRunsOnly) {
    QTemporaryDir dir;
    const QString previous = TDebug::LogFolder();
    TDebug::setLogFolder(dir.path());
    const QString aged = dir.filePath(QStringLiteral(".~log-Ab12Cd"));
    const QString fresh = dir.filePath(QStringLiteral(".~log-Ef34Gh"));
    const QString other = dir.filePath(QStringLiteral(".~log-notours"));
    for (const QString& file : {aged, fresh, other})
        kolva::test::WriteFile(file, "half a header");
    const timespec twoMinutesAgo{::time(nullptr) - 120, 0};
    const timespec times[2] = {twoMinutesAgo, twoMinutesAgo};
    for (const QString& file : {aged, other})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);

    TDebug::log(QStringLiteral("nieuw logboek"), QString());
    TDebug::setLogFolder(previous);
    EXPECT_FALSE(QFile::exists(aged));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
}

} // namespace
