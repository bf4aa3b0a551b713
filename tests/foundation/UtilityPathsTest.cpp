/*
 * Checks TUtility's path, switch and file size helpers against tables of expected results. The
 * folder roots and switches depend on where a program lies and how it was started, so those tests
 * go through probe(), which copies a helper program to a chosen path, runs it there and reads its
 * printed answers back into a map. The dot segment and file size tests call TUtility in the test
 * process itself, the latter on files in a temporary folder.
 */
#include "foundation/u_Utility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the probe program from `programPath` (a copy) and returns its name=value lines.
std::map<QString, QString> probe(const QString& programPath, const QStringList& arguments = {},
                                 const QString& params = {}) {
    QDir().mkpath(QFileInfo(programPath).absolutePath());
    // QFile::copy refuses to overwrite, so the copy left by an earlier call has to go first; the
    // HasParameter test probes the same path six times.
    QFile::remove(programPath);
    EXPECT_TRUE(
        QFile::copy(kolva::test::HelperProgram(QStringLiteral("utility_probe")), programPath));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVA_PROBE_PARAMS"), params);
    process.setProcessEnvironment(env);
    process.start(programPath, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    std::map<QString, QString> values;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first '=', so a value may hold more of them; a line without one, or with
        // nothing before it, is dropped.
        if (eq > 0)
            values[line.left(eq)] = line.mid(eq + 1);
    }
    return values;
}

TEST(UtilityPaths, RootsFollowTheInstallationFolders) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolva-XXXXXX"));
    const QString base = dir.path();
    // OutputRoot drops a last folder named exe and KolvaRoot ends above an output folder, both in
    // any case; without such a folder they equal AppRoot. For /data/output/exe/k that gives
    // /data/output/ and /data/.
    const struct {
        QString program;
        QString appRoot;
        QString outputRoot;
        QString kolvaRoot;
    } cases[] = {
        {base + "/Kolva/EXE/Kolva.exe", base + "/Kolva/EXE/", base + "/Kolva/",
         base + "/Kolva/EXE/"},
        {base + "/Data/OUTPUT/bin/Kolva.exe", base + "/Data/OUTPUT/bin/",
         base + "/Data/OUTPUT/bin/", base + "/Data/"},
        {base + "/data/output/exe/k", base + "/data/output/exe/", base + "/data/output/",
         base + "/data/"},
        {base + "/plain/Kolva.exe", base + "/plain/", base + "/plain/", base + "/plain/"},
    };
    for (const auto& c : cases) {
        auto values = probe(c.program);
        EXPECT_EQ(values["AppPath"], c.program);
        EXPECT_EQ(values["AppRoot"], c.appRoot);
        EXPECT_EQ(values["OutputRoot"], c.outputRoot);
        EXPECT_EQ(values["KolvaRoot"], c.kolvaRoot);
    }
}

TEST(UtilityPaths, HasParameterMatchesSwitchesAnywhereInAnyCase) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("probe"));
    const struct {
        QStringList arguments;
        const char* noupdate;
        const char* noupdatePadded;
        const char* update;
    } cases[] = {
        {{"/NoUpdate"}, "true", "true", "false"},
        {{"-noupdate"}, "false", "false", "false"},
        {{"/NOUPDATEX"}, "true", "true", "false"},
        {{"a b", "/noconnectiontest"}, "false", "false", "false"},
        {{}, "false", "false", "false"},
    };
    for (const auto& c : cases) {
        // The probe answers under the name exactly as given, blanks included, while the lookup
        // ignores them: /NoUpdate answers true to both spellings. /NOUPDATEX does too, since what
        // follows the name does not matter.
        auto values = probe(program, c.arguments, QStringLiteral("noupdate| NOUPDATE |update"));
        EXPECT_EQ(values["HasParameter(noupdate)"], c.noupdate)
            << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(values["HasParameter( NOUPDATE )"], c.noupdatePadded);
        EXPECT_EQ(values["HasParameter(update)"], c.update);
    }
    // "update" is found inside "/NoUpdate" only when written with its slash.
    auto values = probe(program, {"/update"}, QStringLiteral("noupdate|update"));
    EXPECT_EQ(values["HasParameter(noupdate)"], "false");
    EXPECT_EQ(values["HasParameter(update)"], "true");
}

TEST(UtilityPaths, CanonicalizePathResolvesDotSegments) {
    // A '..' removes the folder before it; at the root there is nothing to remove and it is
    // dropped (/../x gives /x), but at the start of a relative path it stays.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"/opt/kolva/EXE/../data/database/../layout/Special/logo.txt",
         "/opt/kolva/data/layout/Special/logo.txt"},
        {"/a/./b/", "/a/b/"},
        {"/a/b/..", "/a/"},
        {"/../x", "/x"},
        {"/a//b", "/a/b"},
        {"rel/../x/./y", "x/y"},
        {"../x", "../x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TUtility::CanonicalizePath(c.in), c.out) << c.in.toStdString();
    // 5006 characters: too long to resolve, so the path comes back unchanged with its '..' still
    // in it.
    const QString tooLong = "/a/../" + QString(5000, u'x');
    EXPECT_EQ(TUtility::CanonicalizePath(tooLong), tooLong);
}

TEST(UtilityPaths, GetFileSizeSearchesLikeADirectoryListing) {
    QTemporaryDir dir;
    kolva::test::WriteFile(dir.filePath("b.txt"), "0123456789");
    kolva::test::WriteFile(dir.filePath("a.dat"), "123");
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QFile huge(dir.filePath(QStringLiteral("huge.bin")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 0x180000000 does not fit in 32 bits; a size cut to its low half would read 0x80000000, 2
    // GiB.
    ASSERT_TRUE(huge.resize(0x180000000LL)); // 6 GiB, sparse
    huge.close();

    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("b.txt")), 10);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("missing")), -1);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("folder")), 0);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("*.txt")), 10);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("?.dat")), 3);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("*.none")), -1);
    EXPECT_EQ(TUtility::GetFileSize(dir.filePath("huge.bin")), 0x180000000LL);
    EXPECT_EQ(TUtility::GetFileSize(QString()), -1);

    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(TUtility::GetFileSize(QStringLiteral("b.txt")), 10);
    QDir::setCurrent(previous);
}

} // namespace
