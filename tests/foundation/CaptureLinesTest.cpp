#include "foundation/CaptureLines.h"

#include "foundation/CaptureLinesCases.h"

#include <gtest/gtest.h>

namespace {

using foundation::CaptureLineSplitter;

String InOnePiece(const kolva::test::CaptureCase& c) {
    CaptureLineSplitter splitter(c.crAsLf);
    splitter.feed(c.bytes);
    return splitter.finish();
}

String ByteByByte(const kolva::test::CaptureCase& c) {
    CaptureLineSplitter splitter(c.crAsLf);
    for (const char byte : c.bytes)
        splitter.feed(byte);
    return splitter.finish();
}

TEST(CaptureLineSplitter, SplitsEveryStreamTheSameWayInAnyPieces) {
    for (const auto& c : kolva::test::CaptureCases()) {
        EXPECT_EQ(InOnePiece(c), c.expected) << c.bytes.toHex().toStdString();
        EXPECT_EQ(ByteByByte(c), c.expected) << c.bytes.toHex().toStdString();
        // Cut at every place into two pieces: the state carries over.
        for (qsizetype cut = 1; cut < c.bytes.size(); ++cut) {
            CaptureLineSplitter splitter(c.crAsLf);
            splitter.feed(c.bytes.left(cut));
            splitter.feed(c.bytes.mid(cut));
            EXPECT_EQ(splitter.finish(), c.expected)
                << c.bytes.toHex().toStdString() << " / " << cut;
        }
    }
}

TEST(CaptureLineSplitter, ProgressOutputOverwritesTheCurrentLine) {
    CaptureLineSplitter splitter(false);
    splitter.feed(QByteArray("Kopieren\r\n10%\r20%\r"));
    EXPECT_EQ(splitter.lines(), QStringList({"Kopieren", "10%"}));
    splitter.feed(QByteArray("30%"));
    EXPECT_EQ(splitter.lines(), QStringList({"Kopieren", "20%"}));
    EXPECT_EQ(splitter.finish(), "Kopieren\r\n20%30%\r\n");
}

} // namespace
