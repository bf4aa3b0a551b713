/*
 * Checks how a log line is put together as bytes, without a file, clock or process involved: all
 * inputs are given, so the results are exact. Prefix builds the fixed front part, using the
 * five-digit and padding rules tested through FiveDigits and Fitted. Entry splits a message into
 * lines, has long ones broken by the rules that Wrap shows on its own, and puts the prefix before
 * each resulting line.
 */
#include "foundation/LogFormat.h"

#include <QList>
#include <gtest/gtest.h>

using namespace foundation::logformat;

namespace {

const QByteArray kStamp = "05-03-24 07:08:09";
// Shared by the tests below and built from kStamp, which must stay above it: objects in one file
// are initialised in the order they are declared.
const QByteArray kPrefix = Prefix(kStamp, 4194304, 42, "KANTOOR-PC", "");

TEST(LogFormat, PrefixHasItsFixedWidths) {
    EXPECT_EQ(kPrefix, QByteArray("05-03-24 07:08:09 [94304:00042] [KANTOOR-PC     ]  [") +
                           QByteArray(25, ' ') + "] ");
    // 17 for the stamp, 13 for the two numbers, 17 for the machine, 27 for the location, all with
    // their brackets, and 5 blanks between and after them.
    EXPECT_EQ(kPrefix.size(), 79);

    // Longer numbers lose their leading digits and keep the last five; shorter ones get zeros in
    // front.
    const struct {
        qint64 number;
        const char* digits;
    } numbers[] = {{123456, "23456"}, {42, "00042"}, {4194304, "94304"}, {0, "00000"}};
    for (const auto& n : numbers)
        EXPECT_EQ(FiveDigits(n.number), n.digits) << n.number;

    // The text is cut first, then trimmed, then padded. The last row shows the order: the first 5
    // of its 14 blanks are cut out and trimmed to nothing, so the 'x' is lost; trimming first
    // would have kept it. Control characters at the ends are trimmed like blanks.
    const struct {
        QByteArray text;
        int width;
        QByteArray fitted;
    } fields[] = {
        {"abcdefghijklmnopqrstuvwxyz1234", 25, "abcdefghijklmnopqrstuvwxy"},
        {"abc", 25, "abc" + QByteArray(22, ' ')},
        {"", 25, QByteArray(25, ' ')},
        {"FIFTEEN-CHARS-X", 15, "FIFTEEN-CHARS-X"},
        {"\t  PC \x01", 15, "PC" + QByteArray(13, ' ')},
        {"              x", 5, QByteArray(5, ' ')},
    };
    for (const auto& f : fields)
        EXPECT_EQ(Fitted(f.text, f.width), f.fitted) << f.text.constData();
}

TEST(LogFormat, EntryLinesFollowTheMessageRules) {
    const QByteArray p = kPrefix;
    // A '!' as the very first character means raw: it is dropped and the rest is written untrimmed
    // and with its own line breaks, without a prefix on the later lines. After a blank it is
    // ordinary text. Otherwise each line is trimmed, lines after the first get ". " behind the
    // prefix, blank lines inside the message stay, and a trailing line break adds none.
    const struct {
        QByteArray message;
        QByteArray entry;
    } cases[] = {
        {"", p + "\r\n"},
        {" \t ", p + "\r\n"},
        {"!", p + "\r\n"},
        {"!a\r\nb", p + "a\r\nb\r\n"},
        {"!  raw  ", p + "  raw  \r\n"},
        {" !a", p + "!a\r\n"},
        {"Loader is afgesloten", p + "Loader is afgesloten\r\n"},
        {"one\r\n\r\ntwo\nthree\r",
         p + "one\r\n" + p + ". \r\n" + p + ". two\r\n" + p + ". three\r\n"},
        {"  padded  \r\n  next ", p + "padded\r\n" + p + ". next\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entry(p, c.message), c.entry) << c.message.constData();
}

// Takes an entry apart into lines without their "\r\n", checking on the way that each line had
// both characters.
QList<QByteArray> entryLines(const QByteArray& entry) {
    QList<QByteArray> lines = entry.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

TEST(LogFormat, LongMessagesWrapAtTheWidthLeftByThePrefix) {
    QByteArray message;
    // Words of seven characters, blank included, until 600 is reached: 86 words or 602 characters.
    // At most 34 fit on a line, so they spread over lines of 34, 34 and 18.
    for (int i = 0; message.size() < 600; ++i)
        message += "woord" + QByteArray::number(i % 10) + ' ';
    const QList<QByteArray> lines = entryLines(Entry(kPrefix, message));
    ASSERT_EQ(lines.size(), 3);
    QByteArray rejoined;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray head = i == 0 ? kPrefix : kPrefix + ". ";
        ASSERT_TRUE(lines[i].startsWith(head)) << i;
        const QByteArray text = lines[i].mid(head.size());
        // A full line is 320: 79 for the prefix, 2 for ". " and 239 for text. The first line has
        // no ". " but keeps to the same text width.
        EXPECT_LE(text.size(), 239);
        EXPECT_LE(lines[i].size(), 320);
        rejoined += text + ' ';
    }
    // The blank at a break is trimmed away, so one is put back per line and runs of blanks are
    // collapsed before comparing. This catches words that are lost, doubled or moved.
    EXPECT_EQ(rejoined.simplified(), message.simplified());
    EXPECT_GE(lines[0].size() - kPrefix.size(), 230); // filled, not broken early
}

TEST(LogFormat, QuotesAndLongWordsAreNotBroken) {
    const QByteArray words = QByteArray("aaaa ").repeated(100);
    // One apostrophe stops all wrapping after it.
    const QByteArray withApostrophe = words + "auto's " + words;
    // The apostrophe opens a quote that is never closed. The words after it alone are 499
    // characters, well over the width, and still stay on the third line.
    const QList<QByteArray> lines = entryLines(Entry(kPrefix, withApostrophe));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().contains("auto's"));
    EXPECT_TRUE(lines.last().endsWith("aaaa"));
    EXPECT_GT(lines.last().size(), 500);

    // A quoted stretch stays whole; the break lands in front of it.
    const QByteArray quoted =
        QByteArray("x ").repeated(100) + '"' + QByteArray("q ").repeated(40) + '"' + " tail";
    const QList<QByteArray> quotedLines = entryLines(Entry(kPrefix, quoted));
    // The 200 characters before the quote fit, but with the 82 of the quoted stretch the line
    // would reach 282. Blanks inside quotes are no place to break, so the last usable one is just
    // before the quote.
    ASSERT_EQ(quotedLines.size(), 2);
    EXPECT_TRUE(quotedLines[1].startsWith(kPrefix + ". \"q q"));

    // A word longer than the width ends at the first break character after it.
    const QByteArray longWord = "kort " + QByteArray(300, 'w') + ",rest van de regel";
    const QList<QByteArray> longLines = entryLines(Entry(kPrefix, longWord));
    // The 300 letters exceed 239 and offer no break, so that line runs on to the comma, which
    // stays at its end.
    ASSERT_EQ(longLines.size(), 3);
    EXPECT_EQ(longLines[0], kPrefix + "kort");
    EXPECT_EQ(longLines[1], kPrefix + ". " + QByteArray(300, 'w') + ',');
    EXPECT_EQ(longLines[2], kPrefix + ". rest van de regel");
}

TEST(LogFormat, WrapKeepsBreakCharacterAtLineEnd) {
    EXPECT_EQ(Wrap("aa,bb,cc", 3), "aa,\r\nbb,\r\ncc");
    EXPECT_EQ(Wrap("a.b", 10), "a.b");
    // An existing line break restarts the count, so "ab" takes nothing from the next line. The
    // blank after "cd" stays, since Wrap doesn't trim; that is left to Entry.
    EXPECT_EQ(Wrap("ab\r\ncd ef", 4), "ab\r\ncd \r\nef");
}

} // namespace
