#include "foundation/u_Utility.h"
#include "platform/rtl/FormatSettings.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using foundation::detail::PosIgnoreCase;
using foundation::detail::ReplaceAll;

namespace {

// Runs each test under chosen regional settings and restores the process's own afterwards.
class Regional : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved_ = FormatSettings();
        SetFormatSettings(TFormatSettings::FromLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { SetFormatSettings(saved_); }
    QChar decimal() const { return FormatSettings().DecimalSeparator; }

private:
    TFormatSettings saved_;
};

TEST_P(Regional, PrettySizeUsesStrictBoundsAndTheLocaleSeparator) {
    struct SizeCase {
        int size;
        bool bits;
        const char* text; // "." standing for the locale's decimal separator
    };
    const SizeCase cases[] = {
        {0, false, "0 b"},
        {1024, false, "1024 b"},
        {1025, false, "1.0 KB"},
        {1536, false, "1.5 KB"},
        {1048576, false, "1024.0 KB"},
        {1048577, false, "1.0 MB"},
        {1073741824, false, "1024.0 MB"},
        {1610612736, false, "1.5 GB"},
        {-5, false, "-5 b"},
        {100, true, "800 b"},
        {125, true, "1000 b"},
        {200, true, "1.6 Kb"},
        {128001, true, "1.0 Mb"},
        {131072001, true, "1.0 Gb"},
        {268435456, true, "2.0 Gb"}, // more bits than 32 hold
        {2147483647, true, "16.4 Gb"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(TUtility::PrettySize(c.size, c.bits),
                  QString::fromLatin1(c.text).replace(u'.', decimal()))
            << c.size << " bits " << c.bits;
}

TEST_P(Regional, IntlStrToFloatReadsEitherSeparator) {
    struct FloatCase {
        QString text;
        double value;
    };
    const FloatCase cases[] = {
        {u"1,5"_s, 1.5},    {u"1.5"_s, 1.5},      {u"-0,25"_s, -0.25},  {u" 3 "_s, 3.0},
        {u"1e3"_s, 1000.0}, {u"+2,5E-1"_s, 0.25}, {u",5"_s, 0.5},       {u"7."_s, 7.0},
        {u"abc"_s, 99.0},   {u"1.234,5"_s, 99.0}, {u"1,234.5"_s, 99.0}, {QString(), 99.0},
        {u"1 000"_s, 99.0}, {u"INF"_s, 99.0},     {u"nan"_s, 99.0},     {u"0x10"_s, 99.0},
        {u"1e"_s, 99.0},    {u"."_s, 99.0},       {u"-"_s, 99.0},       {u"١"_s, 99.0},
    };
    for (const FloatCase& c : cases)
        EXPECT_DOUBLE_EQ(TUtility::IntlStrToFloat(c.text, 99.0), c.value) << c.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(DutchAndEnglish, Regional, ::testing::Values("nl_NL", "en_US"));

TEST(MsToTime, HoursMinutesSecondsMilliseconds) {
    const std::pair<quint32, QString> cases[] = {
        {5400000, u"1:30:00.000"_s},
        {90000, u"0:01:30.000"_s},
        {1234, u"0:00:01.234"_s},
        {0, u"0:00:00.000"_s},
        {999, u"0:00:00.999"_s},
        {36000001, u"10:00:00.001"_s},
        {4294967295u, u"1193:02:47.295"_s},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(TUtility::MsToTime(ms), text) << ms;
}

TEST(SecToTime, HoursMinutesSecondsWithTheirOwnSigns) {
    const std::pair<int, QString> cases[] = {
        {3725, u"1:02:05"_s},
        {59, u"0:00:59"_s},
        {360000, u"100:00:00"_s},
        {-90, u"0:-1:-30"_s},
        {0, u"0:00:00"_s},
        {-3725, u"-1:-2:-5"_s},
        {2147483647, u"596523:14:07"_s},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TUtility::SecToTime(seconds), text) << seconds;
}

TEST(Padding, LeftPadsWithoutCuttingRightPadsToExactLength) {
    EXPECT_EQ(TUtility::LPadStr(u'0', 5, u"42"_s), u"00042"_s);
    EXPECT_EQ(TUtility::LPadStr(u'0', 1, u"42"_s), u"42"_s);
    EXPECT_EQ(TUtility::LPadStr(u'*', 3, QString()), u"***"_s);
    EXPECT_EQ(TUtility::LPadStr(u'0', -1, u"7"_s), u"7"_s);
    EXPECT_EQ(TUtility::RPadStr(u"  ab"_s, 4, u'.'), u"ab.."_s);
    EXPECT_EQ(TUtility::RPadStr(u"abcdef"_s, 3, u'.'), u"abc"_s);
    EXPECT_EQ(TUtility::RPadStr(u"ab  cd"_s, 4, u'.'), u"ab.."_s);
    EXPECT_EQ(TUtility::RPadStr(u"ab"_s, 0, u'.'), QString());
    EXPECT_EQ(TUtility::RPadStr(u"ab"_s, -2, u'.'), QString());
}

TEST(EatStr, TakesTheFirstField) {
    struct EatCase {
        QString str, delimiter, field, rest;
    };
    const EatCase cases[] = {
        {u"a;b;c"_s, u";"_s, u"a"_s, u"b;c"_s},     {u"abc"_s, u";"_s, u"abc"_s, QString()},
        {u";b"_s, u";"_s, QString(), u"b"_s},       {u"a::b"_s, u"::"_s, u"a"_s, u"b"_s},
        {u"aXb"_s, u"x"_s, u"aXb"_s, QString()}, // letter case counts
        {u"abc"_s, QString(), u"abc"_s, QString()},
    };
    for (const EatCase& c : cases) {
        QString str = c.str;
        EXPECT_EQ(TUtility::EatStr(str, c.delimiter), c.field) << c.str.toStdString();
        EXPECT_EQ(str, c.rest) << c.str.toStdString();
    }
}

TEST(HashOf, RotatesAndXorsEachCodeUnit) {
    EXPECT_EQ(TUtility::HashOf(u"abc"_s), 2043);
    EXPECT_EQ(TUtility::HashOf(QString()), 0);
    EXPECT_EQ(TUtility::HashOf(u"a"_s), 97);
    // Fifteen more units rotate the first one by 30 bits, into the sign bit.
    EXPECT_EQ(TUtility::HashOf(u"\xFFFF"_s + QString(15, QChar(0))), int(0xC0003FFFu));
    EXPECT_EQ(TUtility::HashOf(u"\xFFFF"_s + QString(16, QChar(0))), 0xFFFF);
}

TEST(BMFind, FindsTheFirstStandingMatch) {
    struct FindCase {
        QString pattern, buffer;
        int size;
        bool wholeWord;
        int index;
    };
    const FindCase cases[] = {
        {u"cat"_s, u"concat cats"_s, 11, false, 3},
        {u"cat"_s, u"concat cats"_s, 11, true, -1},
        {u"cat"_s, u"a cat."_s, 6, true, 2},
        {u"cat"_s, u"cat"_s, 3, true, 0},
        {u"cat"_s, u"1cat2"_s, 5, true, 1},
        {u"cat"_s, u"écat"_s, 4, true, -1},    // é is a letter
        {u"cat"_s, u"concat"_s, 5, false, -1}, // only the first five characters count
        {u"longer"_s, u"long"_s, 4, false, -1},
        {QString(), u"abc"_s, 3, false, 0},
        {u"abc"_s, QString(), 0, false, -1},
        {u"aab"_s, u"aaab"_s, 4, false, 1},
        {u"€"_s, u"10 €"_s, 4, false, 3},
        {u"\xFFFF"_s, u"a\xFFFF"_s, 2, false, 1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(TUtility::BMFind(reinterpret_cast<const char16_t*>(c.pattern.utf16()),
                                   reinterpret_cast<const char16_t*>(c.buffer.utf16()), c.size,
                                   c.wholeWord),
                  c.index)
            << c.pattern.toStdString() << " in " << c.buffer.toStdString() << " whole word "
            << c.wholeWord;
}

TEST(CreateGuidId, ThirtyTwoUpperHexDigitsNewEachTime) {
    const QRegularExpression hex(u"^[0-9A-F]{32}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = TUtility::createGuidId();
        EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(PosIgnoreCase, OneBasedWithOptionalAsciiCaseFolding) {
    EXPECT_EQ(PosIgnoreCase(u"B"_s, u"abc"_s, true), 2);
    EXPECT_EQ(PosIgnoreCase(u"B"_s, u"abc"_s, false), 0);
    EXPECT_EQ(PosIgnoreCase(u"b"_s, u"abc"_s, false), 2);
    EXPECT_EQ(PosIgnoreCase(u"É"_s, u"é"_s, true), 0); // only a-z fold
    EXPECT_EQ(PosIgnoreCase(QString(), u"abc"_s, true), 0);
    EXPECT_EQ(PosIgnoreCase(u"x"_s, QString(), true), 0);
}

TEST(ReplaceAll, ReplacesEveryOccurrenceIgnoringCase) {
    EXPECT_EQ(ReplaceAll(u"a-b-c"_s, u"-"_s, QString()), u"abc"_s);
    EXPECT_EQ(ReplaceAll(u"Abc aBC"_s, u"abc"_s, u"x"_s), u"x x"_s);
    EXPECT_EQ(ReplaceAll(u"aaa"_s, u"a"_s, u"aa"_s), u"aaaaaa"_s); // inserted text not rescanned
    EXPECT_EQ(ReplaceAll(u"abc"_s, QString(), u"x"_s), u"abc"_s);
    EXPECT_EQ(ReplaceAll(QString(), u"a"_s, u"x"_s), QString());
}

} // namespace
