/*
 * Checks how TStringList splits and joins text, finds name=value lines, and chooses an encoding
 * when loading a file. The loading cases write raw bytes to a temporary file and compare the first
 * decoded line.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StringList, NameValueAccessAndIndexErrors) {
    TStringList list;
    // CRLF, a lone LF and a lone CR each end a line, and the final break adds no empty line, which
    // makes four.
    list.setText(QStringLiteral("a=1\r\nB=2\nc\rd=\r\n"));
    ASSERT_EQ(list.Count(), 4);
    // Names match without regard to case: "b" finds "B=2".
    EXPECT_EQ(list.Values(QStringLiteral("b")), "2");
    EXPECT_EQ(list.Names(0), "a");
    // The line "c" has no equals sign, so its name is empty.
    EXPECT_EQ(list.Names(2), "");
    list.setValues(QStringLiteral("a"), QStringLiteral("9"));
    EXPECT_EQ(list.Text(), "a=9\r\nB=2\r\nc\r\nd=\r\n");
    try {
        // Valid indexes run from 0 to 3; 4 is the first one outside.
        list.Strings(4);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (4)");
    }
}

TEST(StringList, LoadFromFileTellsUtf8From1252) {
    QTemporaryDir dir;
    // The UTF-16 rows give their length explicitly because their bytes include zeros, where a
    // QByteArray built from a plain literal would end.
    const struct {
        const char* what;
        QByteArray bytes;
        QString firstLine;
    } cases[] = {
        {"ASCII", QByteArray("Kolva 2024\r\nx"), QStringLiteral("Kolva 2024")},
        {"UTF-8", QByteArray("Financi\xC3\xABle\n"), QStringLiteral("Financi\u00EBle")},
        {"1252", QByteArray("Financi\xEBle\r\n"), QStringLiteral("Financi\u00EBle")},
        {"1252 beyond Latin-1", QByteArray("\x80 5"), QStringLiteral("\u20AC 5")},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBFKolv\xC3\xA1\r\nx"),
         QStringLiteral("Kolv\u00E1")},
        {"UTF-16LE with mark", QByteArray("\xFF\xFEK\0\xE1\0\r\0\n\0", 10),
         QStringLiteral("K\u00E1")},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF\0K\0\xE1", 6), QStringLiteral("K\u00E1")},
        // Not UTF-8, so 1252: an overlong "/", a lone continuation byte, an encoded surrogate,
        // and a sequence cut short at the end.
        {"overlong", QByteArray("a\xC0\xAF"), QStringLiteral("a\u00C0\u00AF")},
        {"lone continuation", QByteArray("a\xA9-"), QStringLiteral("a\u00A9-")},
        {"surrogate", QByteArray("\xED\xA0\x80"), QStringLiteral("\u00ED\u00A0\u20AC")},
        {"cut short", QByteArray("caf\xC3"), QStringLiteral("caf\u00C3")},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so WriteFile has to truncate it.
        const QString path = dir.filePath(QStringLiteral("logo.txt"));
        kolva::test::WriteFile(path, c.bytes);
        TStringList list;
        list.LoadFromFile(path);
        ASSERT_GE(list.Count(), 1) << c.what;
        EXPECT_EQ(list[0], c.firstLine) << c.what;
    }
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}
