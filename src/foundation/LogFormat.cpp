#include "foundation/Debug.h"

#include <QList>

namespace foundation::logformat {

namespace {

bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArray trimmed(const QByteArray& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

bool isBreakChar(char c) { return c == '\r' || c == ' ' || c == ',' || c == '.'; }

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

QByteArray Fitted(const QByteArray& text, int width) {
    QByteArray field = trimmed(text.left(width));
    field.append(width - field.size(), ' ');
    return field;
}

QByteArray FiveDigits(qint64 number) {
    const QByteArray digits = QByteArray::number(number);
    return digits.size() > 5 ? digits.right(5) : digits.rightJustified(5, '0');
}

QByteArray Prefix(const QByteArray& timestamp, qint64 module, qint64 thread,
                  const QByteArray& machine, const QByteArray& location) {
    return timestamp + " [" + FiveDigits(module) + ':' + FiveDigits(thread) + ']' + " [" +
           Fitted(machine, 15) + "] " + " [" + Fitted(location, 25) + "] ";
}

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
            breakAt = i;
        }
        ++i;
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
    if (message.startsWith('!'))
        return prefix + message.mid(1) + "\r\n";
    const int width = 318 - int(prefix.size());
    QByteArray entry;
    bool first = true;
    for (const QByteArray& line : splitLines(Wrap(message, width))) {
        entry += prefix;
        if (!first)
            entry += ". ";
        entry += trimmed(line) + "\r\n";
        first = false;
    }
    return entry;
}

} // namespace foundation::logformat
