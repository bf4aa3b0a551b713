#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"

TEST(StringList, NameValueAccessAndIndexErrors) {
    TStringList list;
    list.setText(QStringLiteral("a=1\r\nB=2\nc\rd=\r\n"));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Values(QStringLiteral("b")), "2");
    EXPECT_EQ(list.Names(0), "a");
    EXPECT_EQ(list.Names(2), "");
    list.setValues(QStringLiteral("a"), QStringLiteral("9"));
    EXPECT_EQ(list.Text(), "a=9\r\nB=2\r\nc\r\nd=\r\n");
    try {
        list.Strings(4);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (4)");
    }
}

TEST(StringList, LoadFromFileHonoursTheByteOrderMark) {
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        QString firstLine;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBFKolv\xC3\xA1\r\nx"), QStringLiteral("Kolvá")},
        {QByteArray("\xFF\xFEK\0\xE1\0\r\0\n\0", 10), QStringLiteral("Ká")},
        {QByteArray("\xFE\xFF\0K\0\xE1", 6), QStringLiteral("Ká")},
        {QByteArray("Kolv\xE1\r\n"), QStringLiteral("Kolvá")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("logo.txt"));
        kolva::test::WriteFile(path, c.bytes);
        TStringList list;
        list.LoadFromFile(path);
        ASSERT_GE(list.Count(), 1);
        EXPECT_EQ(list[0], c.firstLine);
    }
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}
