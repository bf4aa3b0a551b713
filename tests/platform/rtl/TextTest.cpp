/*
 * Pins the text helpers of the rtl namespace by example: trimming, code page conversion, dates,
 * file names and integers. The tests are independent of each other and share no state.
 */
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/String.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(Text, TrimRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(Trim(QStringLiteral("\t\r\n  Testnaam \x01")), "Testnaam");
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), "a ");
    EXPECT_EQ(TrimRight(QStringLiteral("  a ")), "  a");
    // Only ASCII letters are raised; the é stays as it is.
    EXPECT_EQ(UpperCase(QStringLiteral("/noUpdate é")), QStringLiteral("/NOUPDATE é"));
}

TEST(Text, AnsiConversionUsesLookAlikesOrQuestionMarks) {
    EXPECT_EQ(ToAnsi(QStringLiteral("café €")), QByteArray("caf\xE9 \x80"));
    EXPECT_EQ(ToAnsi(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    // Ł and ź have no place in the code page and become L and z, while ó is kept as byte F3. The
    // literal is split because the d after \xF3 would be read as another hex digit.
    EXPECT_EQ(ToAnsi(QStringLiteral("\u0141\u00F3d\u017A")), QByteArray("L\xF3"
                                                                        "dz"));
    // Byte 81 has no character in Windows-1252 and comes back as the control character U+0081.
    EXPECT_EQ(FromAnsi(QByteArray("caf\xE9 \x80\x81")), QStringLiteral("café €\u0081"));
    EXPECT_EQ(ToOem(QStringLiteral("café")), QByteArray("caf\x82"));
    EXPECT_EQ(FromOem(QByteArray("caf\x82")), QStringLiteral("café"));
}

TEST(Text, DateTimeCountsDaysFromTheEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(2024, 1, 15).Value, 45306.0);
    // The date supplies the whole days and the time the fraction, so adding them gives one moment.
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
    TFormatSettings s;
    s.DateSeparator = u'-';
    // The meaning of mm depends on its place: month after dd, minutes after hh. The slash stands
    // for DateSeparator.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yy hh:mm:ss"), t, s), "05-03-24 07:08:09");
    EXPECT_EQ(FormatDateTime(QStringLiteral("yymmdd"), t, s), "240305");
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy\"y\"h:nn"), t, s), "2024y7:08");
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    int h, m, sec, ms;
    DecodeTime(t, h, m, sec, ms);
    // 07:08:09 is 25689/86400 of a day, which binary cannot hold exactly, so decoding must round
    // to get 0 milliseconds.
    EXPECT_EQ((std::array{h, m, sec, ms}), (std::array{7, 8, 9, 0}));
}

TEST(Text, FileNameHelpers) {
    EXPECT_EQ(ExtractFilePath(QStringLiteral("/a/b/Kolva.exe")), "/a/b/");
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/Kolva.exe")), "Kolva.exe");
    // The dot belongs to the folder, so the extension is appended, not replaced.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/Kolva"), QStringLiteral(".log")),
              "/a.b/Kolva.log");
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/Kolva.exe"), QStringLiteral(".log")),
              "/a/Kolva.log");
    EXPECT_EQ(ExtractFileExt(QStringLiteral("/a.b/c")), "");
    EXPECT_EQ(ToPathDelim(QStringLiteral("..\\data\\database\\")), "../data/database/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/x")), "/x/");
}

TEST(Text, StrToIntAcceptsDecimalAndHex) {
    EXPECT_EQ(StrToInt(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(StrToInt(QStringLiteral("$FF")), 255);
    // The whole text must be a number; leading digits are not enough.
    EXPECT_EQ(StrToIntDef(QStringLiteral("12a"), 7), 7);
    EXPECT_THROW(StrToInt(QStringLiteral("x")), EConvertError);
}
