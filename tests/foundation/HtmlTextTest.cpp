#include "foundation/u_Utility.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

struct Case {
    QString in;
    QString out;
};

TEST(PrepareMsgForHTML, EncodesEveryTableCharacterInPassOrder) {
    const Case cases[] = {
        {u"Café & \"thee\""_s, u"Caf&eacute; &amp; &quot;thee&quot;"_s},
        {u"a < b >> c"_s, u"a &lt; b &gt;&gt; c"_s},
        {u"a\r\nb"_s, u"a&#13;&#10;b"_s},
        {u"it's"_s, u"it&#39;s"_s},
        {u"óòöéèëíìïáàäúùü"_s,
         u"&oacute;&ograve;&ouml;&eacute;&egrave;&euml;&iacute;&igrave;&iuml;&aacute;&agrave;"
         u"&auml;&uacute;&ugrave;&uuml;"_s},
        {u"ÓÒÖÉÈËÍÌÏÁÀÄÚÙÜ"_s,
         u"&Oacute;&Ograve;&Ouml;&Eacute;&Egrave;&Euml;&Iacute;&Igrave;&Iuml;&Aacute;&Agrave;"
         u"&Auml;&Uacute;&Ugrave;&Uuml;"_s},
        {u"€ 5"_s, u"&euro; 5"_s},
        {u"&lt;"_s, u"&amp;lt;"_s}, // a literal reference stays literal
        {u"çñâß«»"_s, u"çñâß«»"_s}, // no pass names them
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtility::prepareMsgForHTML(c.in), c.out) << c.in.toStdString();
}

TEST(PrepareHTMLForMsg, DecodesTheTableAndLeavesOtherReferences) {
    const Case cases[] = {
        {u"&laquo;Let op&raquo;"_s, u"<<Let op>>"_s},
        {u"&amp;euro;"_s, u"&euro;"_s},
        {u"&euro;"_s, u"€"_s},
        {u"a &lt; b &gt;&gt; c"_s, u"a < b >> c"_s},
        {u"a&#13;&#10;b"_s, u"a\r\nb"_s},
        {u"&QUOT;&nbsp;&#65;&Amp;"_s, u"&QUOT;&nbsp;&#65;&Amp;"_s},
        {u"&amp;amp;"_s, u"&amp;"_s},
        {u"&Eacute;&eacute;"_s, u"Éé"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtility::prepareHTMLForMsg(c.in), c.out) << c.in.toStdString();
}

TEST(PrepareHTMLForMsg, UndoesTheEncodingOfAnyText) {
    // Pieces that stress the pass order: the table's characters, references written as text,
    // ampersands before letters, line breaks of every kind.
    const QStringList pieces = {
        u"a"_s,     u"Z"_s,       u" "_s, u"&"_s,      u"amp;"_s, u"&amp;"_s,    u"&lt;"_s,
        u"#39;"_s,  u"\""_s,      u"'"_s, u"<"_s,      u">"_s,    u"é"_s,        u"È"_s,
        u"ü"_s,     u"Ö"_s,       u"€"_s, u"&euro;"_s, u"\r"_s,   u"\n"_s,       u"\r\n"_s,
        u"&#13;"_s, u"&laquo;"_s, u"ç"_s, u"«"_s,      u";"_s,    u"&eacute;"_s, u"ß"_s};
    std::mt19937 random(20240115);
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        const QString encoded = TUtility::prepareMsgForHTML(text);
        ASSERT_EQ(TUtility::prepareHTMLForMsg(encoded), text)
            << text.toStdString() << " via " << encoded.toStdString();
        EXPECT_FALSE(encoded.contains(u'\n') || encoded.contains(u'<') || encoded.contains(u'€'));
    }
}

TEST(FixName, RaisesTheFirstLetterOfEveryWordOnly) {
    const Case cases[] = {
        {u"abc def-ghi,jkl.mno"_s, u"Abc Def-Ghi,Jkl.Mno"_s},
        {u"aBC"_s, u"ABC"_s},
        {u"o'abc"_s, u"O'abc"_s},
        {u"élise"_s, u"élise"_s},
        {u"van der berg"_s, u"Van Der Berg"_s},
        {u" a"_s, u" A"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtility::FixName(c.in), c.out) << c.in.toStdString();
}

TEST(FixInitials, EveryCharacterGetsOneFullStop) {
    const Case cases[] = {
        {u"ab"_s, u"A.B."_s},    {u" a.b "_s, u"A.B."_s}, {u"A..B"_s, u"A.B."_s},
        {u"a b"_s, u"A. .B."_s}, {u"..."_s, u"."_s},      {QString(), QString()},
        {u"   "_s, QString()},   {u"\tj\r\n"_s, u"J."_s}, {u"é"_s, u"é."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtility::FixInitials(c.in), c.out) << c.in.toStdString();
}

TEST(FixZipcode, SpacesSixCharacterPostcodesAndUpperCasesAll) {
    const Case cases[] = {
        {u"1234ab"_s, u"1234 AB"_s},  {u"1234AB"_s, u"1234 AB"_s},  {u"1234aB"_s, u"1234 AB"_s},
        {u"1234 ab"_s, u"1234 AB"_s}, {u"12345a"_s, u"12345A"_s},   {u"1234a"_s, u"1234A"_s},
        {u"ab1234"_s, u"AB1234"_s},   {u" 1234ab"_s, u" 1234AB"_s}, {u"1234éa"_s, u"1234éA"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUtility::FixZipcode(c.in), c.out) << c.in.toStdString();
}

TEST(MakeValid, ReplacesTheThirteenCharacters) {
    EXPECT_EQ(TUtility::MakeValid(u"a b.c/d"_s), u"a_b_c_d"_s);
    EXPECT_EQ(TUtility::MakeValid(u"x-y,z"_s), u"x-y,z"_s);
    EXPECT_EQ(TUtility::MakeValid(u" !\"#%&()*+./\\"_s), QString(13, u'_'));
    EXPECT_EQ(TUtility::MakeValid(u"$',-:?€é"_s), u"$',-:?€é"_s);
}

TEST(ValidEmail, NineStateScanner) {
    struct EmailCase {
        QString address;
        bool valid;
    };
    const EmailCase cases[] = {
        {u"jan@kantoor.nl"_s, true},
        {u"jan@kantoor"_s, false},
        {u"jan@a.b.c"_s, true},
        {u"jan.de.vries@kantoor.nl"_s, true},
        {u"jan@1kantoor.nl"_s, false},
        {u"jan@-kantoor.nl"_s, false},
        {u"jan@kan--toor.nl"_s, true},
        {u"jan@kantoor-.nl"_s, false},
        {u"jan@kantoor.nl-"_s, false},
        {u"jan@kantoor.n1"_s, true},
        {u"jan@kantoor.nl."_s, false},
        {u"jan..piet@kantoor.nl"_s, false},
        {u"jan@kantoor..nl"_s, false},
        {u".jan@kantoor.nl"_s, false},
        {u"jan.@kantoor.nl"_s, false},
        {u"\"jan de vries\"@kantoor.nl"_s, true},
        {u"\"jan\\\"x\"@kantoor.nl"_s, true},
        {u"\"jan\\\rx\"@kantoor.nl"_s, true},
        {u"\"jan\rx\"@kantoor.nl"_s, false},
        {u"\"jan\"x@kantoor.nl"_s, false},
        {u"\"jan\".piet@kantoor.nl"_s, true},
        {u"jöran@kantoor.nl"_s, true},
        {u"jan@kantöor.nl"_s, false},
        {u"j€n@kantoor.nl"_s, false},
        {u"\"j€n\"@kantoor.nl"_s, false},
        {u"\"j\\€n\"@kantoor.nl"_s, true},
        {u"jan piet@kantoor.nl"_s, false},
        {u"jan@@kantoor.nl"_s, false},
        {u"@kantoor.nl"_s, false},
        {u"jan"_s, false},
        {QString(), false},
    };
    for (const EmailCase& c : cases)
        EXPECT_EQ(TUtility::ValidEmail(c.address), c.valid) << c.address.toStdString();
}

} // namespace
