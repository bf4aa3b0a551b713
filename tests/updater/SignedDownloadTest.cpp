// The file a component is downloaded into: what is written arrives on disk whole through the
// steps at which its writing-out is started, and a file that cannot take the bytes is reported.

#include "updater/SignedDownload.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // /dev/full refuses every write with "no space left on device".
    SignedDownload download(QStringLiteral("/dev/full"));
    ASSERT_TRUE(download.open());
    const QByteArray piece(1024 * 1024, 'x');
    bool refused = false;
    for (int i = 0; i < 9 && !refused; ++i)
        refused = download.write(piece) != piece.size();
    if (!refused)
        refused = !download.finish();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(download.errorString().isEmpty());
}
