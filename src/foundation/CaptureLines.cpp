/*
 * Turns console bytes into lines while remembering only the two bytes handled last. Text gathers
 * in pending_ and moves into the last entry of lines_ once a line break or an overwrite is
 * recognised. Unless CR is treated as a line feed, a CR or LF takes effect only with the byte
 * after it, which may complete a pair.
 */
#include "foundation/CaptureLines.h"

#include "platform/rtl/CodePage.h"

#include <array>

namespace foundation {

namespace {

constexpr int CR = 13;
constexpr int LF = 10;

// Windows-1252 decoded once: the splitter looks up every byte of the output.
const std::array<QChar, 256>& AnsiChars() {
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars{};
        for (int b = 0; b < 256; ++b) {
            const String text = rtl::FromAnsi(QByteArray(1, char(b)));
            chars[size_t(b)] = text.isEmpty() ? QChar(u'?') : text[0];
        }
        return chars;
    }();
    return table;
}

} // namespace

CaptureLineSplitter::CaptureLineSplitter(bool treatCarriageReturnsAsLineFeeds)
    : treatCrAsLf_(treatCarriageReturnsAsLineFeeds) {}

void CaptureLineSplitter::feed(const QByteArray& bytes) {
    for (const char byte : bytes)
        feed(byte);
}

void CaptureLineSplitter::feed(char byte) {
    // Unsigned, so that bytes from 128 up index the table and can't equal kNone.
    const int b = static_cast<unsigned char>(byte);
    if (b == 0)
        return;
    const bool lineEnd = b == CR || b == LF;
    const bool t = treatCrAsLf_;
    if ((!t && b1_ == CR && b == LF) || (t && b == CR)) {
        // In "ab" CR CR LF the second CR has already stored "ab"; replacing it with the empty
        // pending_ would lose it.
        if (!pending_.isEmpty())
            replaceCurrent();
        lines_.append(String());
        pending_.clear();
        b1_ = b2_ = kNone;
        return;
    }
    // LF CR counts as one break, so a CR right after LF overwrites nothing.
    if (!t && b1_ == CR && b2_ != LF) {
        // Back to the start of the line: what follows overwrites it.
        replaceCurrent();
        pending_ = lineEnd ? String() : String(AnsiChars()[size_t(b)]);
    } else if (!t && b1_ == LF && b2_ != CR) {
        replaceCurrent();
        lines_.append(String());
        pending_ = lineEnd ? String() : String(AnsiChars()[size_t(b)]);
    } else if (!lineEnd) {
        pending_.append(AnsiChars()[size_t(b)]);
    }
    b2_ = b1_;
    b1_ = b;
}

String CaptureLineSplitter::finish() {
    // lines_ starts with one entry, so last() is valid even without input.
    lines_.last().append(pending_);
    pending_.clear();
    String text;
    for (const String& line : lines_)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace foundation
