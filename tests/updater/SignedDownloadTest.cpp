// The file a component is downloaded into: what is written arrives on disk whole through the
// steps at which its writing-out is started, a file that cannot take the bytes is reported, and
// nothing already in its place, a planted symbolic link above all, is written through or taken
// for it.

#include "updater/SignedDownload.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>

TEST(SignedDownload, WritesEveryByteAcrossTheWriteOutSteps) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("component.tmp"));
    // 20 MiB and a bit, in pieces of uneven size, so that the steps fall inside pieces.
    QByteArray bytes(20 * 1024 * 1024 + 12344, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);

    SignedDownload download(fileName);
    ASSERT_TRUE(download.open()) << download.errorString().toStdString();
    for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 700001)
        ASSERT_EQ(download.write(bytes.constData() + at, qMin(piece, bytes.size() - at)),
                  qMin(piece, bytes.size() - at));
    ASSERT_TRUE(download.finish()) << download.errorString().toStdString();

    QFile written(fileName);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == bytes);
}

TEST(SignedDownload, AFileThatCannotTakeTheBytesIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SignedDownload download(dir.filePath(QStringLiteral("component.tmp")));
    ASSERT_TRUE(download.open());
    // Past the size limit of the process a write fails with "file too large".
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 3 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray piece(1024 * 1024, 'x');
    bool refused = false;
    for (int i = 0; i < 9 && !refused; ++i)
        refused = download.write(piece) != piece.size();
    if (!refused)
        refused = !download.finish();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(download.errorString().isEmpty());
}

TEST(SignedDownload, NothingInItsPlaceIsOpenedOrFollowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elders.txt"));
    const QString download = dir.filePath(QStringLiteral("component.tmp"));
    const struct {
        const char* name;
        bool targetExists;
        bool link; // the download's name is a symbolic link to the target, else the target itself
    } cases[] = {
        {"a file", true, false},
        {"a link to a file", true, true},
        {"a dangling link", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QFile::remove(download);
        if (c.targetExists)
            kolva::test::WriteFile(target, "van een ander");
        if (c.link)
            ASSERT_TRUE(QFile::link(target, download));
        else
            ASSERT_TRUE(QFile::copy(target, download));

        SignedDownload file(download);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(QFile::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(kolva::test::ReadFile(target), "van een ander");
        }
    }
}

// What is installed is the file that was written and verified: a file renamed over its name
// since is told apart.
TEST(SignedDownload, KnowsWhetherItsNameStillHoldsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("component.tmp"));
    SignedDownload download(name);
    ASSERT_TRUE(download.open());
    ASSERT_EQ(download.write("MZ"), 2);
    EXPECT_TRUE(download.isFileAt(name));

    const QString other = dir.filePath(QStringLiteral("ander.exe"));
    kolva::test::WriteFile(other, "niet ondertekend");
    ASSERT_EQ(
        std::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()), 0);
    EXPECT_FALSE(download.isFileAt(name));
}
