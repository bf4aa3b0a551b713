/*
 * Builds the bytes of a log entry from a prefix and a message. Prefix lays out fixed-width
 * columns; Entry normally wraps the message to the room the prefix leaves, splits the result and
 * repeats the prefix on each line. Escaped is a separate step that Entry does not run, so line
 * breaks still in the message start new prefixed lines.
 */
#include "foundation/LogFormat.h"

#include "foundation/Debug.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <iterator>

namespace foundation::logformat {

namespace {

bool isTrimmed(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

QByteArray trimmed(const QByteArray& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

bool isBreakChar(char c) {
    return c == '\r' || c == ' ' || c == ',' || c == '.';
}

// Splits at CR LF, lone CR or lone LF; a final line break adds no empty line.
QList<QByteArray> splitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

namespace {

// Writes `text` fitted to `width` at `out`; returns the end.
char* putFitted(char* out, const QByteArray& text, int width) {
    const char* first = text.constData();
    // The cut comes before the trim, so leading blanks use up width: "  abcdef" at width 5 gives
    // "abc" and two spaces.
    const char* last = first + qMin<qsizetype>(text.size(), qMax(width, 0));
    while (first < last && isTrimmed(*first))
        ++first;
    while (last > first && isTrimmed(last[-1]))
        --last;
    out = std::copy(first, last, out);
    return std::fill_n(out, width - (last - first), ' ');
}

// Writes `number` as five digits at `out`; returns the end.
char* putFiveDigits(char* out, qint64 number) {
    char digits[24];
    const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), number);
    const qsizetype size = end - digits;
    // Keeps the last five digits so that the column never widens: 1234567 gives 34567, and 42
    // gives 00042.
    if (size > 5)
        return std::copy(end - 5, end, out);
    out = std::fill_n(out, 5 - size, '0');
    return std::copy(digits, end, out);
}

} // namespace

QString Escaped(const QString& text) {
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    };
    const auto first = std::find_if(text.begin(), text.end(), isControl);
    if (first == text.end())
        return text;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    QString escaped;
    escaped.reserve(text.size() + 8);
    escaped.append(QStringView(text.begin(), first));
    for (auto c = first; c != text.end(); ++c) {
        if (!isControl(*c)) {
            escaped.append(*c);
            continue;
        }
        const char16_t code = c->unicode();
        // Two hex digits suffice because isControl accepts nothing above 0x9F; a tab becomes \x09.
        const char16_t escape[] = {u'\\', u'x', kHex[code >> 4], kHex[code & 0xF]};
        escaped.append(QStringView(escape, 4));
    }
    return escaped;
}

QByteArray Fitted(const QByteArray& text, int width) {
    QByteArray field(qMax(width, 0), Qt::Uninitialized);
    putFitted(field.data(), text, width);
    return field;
}

QByteArray FiveDigits(qint64 number) {
    QByteArray digits(5, Qt::Uninitialized);
    putFiveDigits(digits.data(), number);
    return digits;
}

// Separators and columns add 62 bytes to the timestamp: 2+5+1+5+3+15+4+25+2. Whoever changes a
// width must change the allocation too, as the writes check no bounds.
QByteArray Prefix(const QByteArray& timestamp, qint64 module, qint64 thread,
                  const QByteArray& machine, const QByteArray& location) {
    // Written in place: the log builds one prefix per entry.
    QByteArray prefix(timestamp.size() + 62, Qt::Uninitialized);
    char* out = std::copy(timestamp.begin(), timestamp.end(), prefix.data());
    out = putFiveDigits(std::copy_n(" [", 2, out), module);
    out = putFiveDigits(std::copy_n(":", 1, out), thread);
    out = putFitted(std::copy_n("] [", 3, out), machine, 15);
    out = putFitted(std::copy_n("]  [", 4, out), location, 25);
    std::copy_n("] ", 2, out);
    return prefix;
}

// Once a line reaches `width`, it is broken after its latest break character, which stays on the
// old line: "aaa bbb ccc" at width 6 gives "aaa ", "bbb " and "ccc". Without such a character the
// line runs on until one comes.
QByteArray Wrap(const QByteArray& text, int width) {
    QByteArray out;
    out.reserve(text.size() + text.size() / qMax(width, 1) * 2 + 2);
    qsizetype lineStart = 0;
    qsizetype breakAt = -1; // the most recent break character on the current line
    char quote = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += text.mid(lineStart, i + 2 - lineStart);
            i += 2;
            lineStart = i;
            breakAt = -1;
            continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (isBreakChar(c) && i > lineStart) {
            // A break character that opens a line does not count, so no break leaves it alone on a
            // line.
            breakAt = i;
        }
        ++i;
        // An open quote holds the break back; when it closes, an overlong line breaks before the
        // quoted part if a break character preceded it.
        if (!quote && breakAt >= 0 && i - lineStart >= width) {
            out += text.mid(lineStart, breakAt + 1 - lineStart);
            out += "\r\n";
            lineStart = breakAt + 1;
            breakAt = -1;
        }
    }
    out += text.mid(lineStart);
    return out;
}

QByteArray Entry(const QByteArray& prefix, const QByteArray& message) {
    if (trimmed(message).isEmpty())
        return prefix + "\r\n";
    // A leading '!' skips wrapping, splitting and trimming; the mark itself is not written.
    if (message.startsWith('!'))
        return prefix + message.mid(1) + "\r\n";
    // A 17-byte timestamp makes the prefix 79 bytes, leaving 239 for text.
    const int width = 318 - int(prefix.size());
    // A single short line is what most entries are; it wraps and splits to itself.
    if (message.size() < width && !message.contains('\r') && !message.contains('\n')) {
        QByteArray entry;
        entry.reserve(prefix.size() + message.size() + 2);
        return entry.append(prefix).append(trimmed(message)).append("\r\n");
    }
    QByteArray entry;
    bool first = true;
    for (const QByteArray& line : splitLines(Wrap(message, width))) {
        entry += prefix;
        // Marks a continuation line; these two bytes come on top of `width`.
        if (!first)
            entry += ". ";
        entry += trimmed(line) + "\r\n";
        first = false;
    }
    return entry;
}

} // namespace foundation::logformat
