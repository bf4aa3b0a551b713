#include "platform/ado/ConnectionString.h"

#include "platform/rtl/Exception.h"

#include <QRegularExpression>
#include <algorithm>

namespace ado {

namespace {

const String kMask = QStringLiteral("*****");

// One entry as it stands in the text: where its value starts and ends (enclosing braces or
// quotes included), and the value as it means.
struct Entry {
    String name;
    String value;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    QChar enclosure; // '{', '"', '\'' or none
};

// Reads entries from `text` until its end or a malformed entry; false for the latter, with
// `entries` holding those read before it and `failedValueStart` where the bad entry's value
// would begin.
bool Scan(const String& text, std::vector<Entry>& entries, qsizetype& failedValueStart) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        Entry entry;
        // The keyword runs to the first single "="; "==" stands for "=" in it.
        while (i < n && text[i] != u';') {
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    entry.name += u'=';
                    i += 2;
                    continue;
                }
                break;
            }
            entry.name += text[i++];
        }
        entry.name = entry.name.trimmed();
        failedValueStart = i < n && text[i] == u'=' ? i + 1 : i;
        if (i >= n || text[i] != u'=')
            return false;
        ++i;
        while (i < n && text[i].isSpace() && text[i] != u';')
            ++i;
        entry.valueStart = i;
        if (i < n && (text[i] == u'{' || text[i] == u'"' || text[i] == u'\'')) {
            const QChar open = text[i];
            const QChar close = open == u'{' ? QChar(u'}') : open;
            entry.enclosure = open;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        entry.value += close;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                entry.value += text[i++];
            }
            entry.valueEnd = i;
            while (i < n && text[i].isSpace())
                ++i;
            if (!closed || (i < n && text[i] != u';'))
                return false;
        } else {
            while (i < n && text[i] != u';')
                ++i;
            entry.value = text.mid(entry.valueStart, i - entry.valueStart).trimmed();
            entry.valueEnd = entry.valueStart +
                             text.mid(entry.valueStart, i - entry.valueStart).trimmed().size();
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool IsPassword(const String& name) {
    return name.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("Password"), Qt::CaseInsensitive) == 0;
}

String Quoted(const String& value, QChar quote) {
    String doubled = value;
    doubled.replace(quote, String(2, quote));
    return quote + doubled + quote;
}

} // namespace

TConnectionAttributes ParseConnectionString(const String& text) {
    std::vector<Entry> entries;
    qsizetype failed = 0;
    if (!Scan(text, entries, failed))
        throw EOleException(QStringLiteral(
            "Format of the initialization string does not conform to the OLE DB specification."));
    TConnectionAttributes attributes;
    attributes.reserve(entries.size());
    for (Entry& e : entries)
        attributes.push_back({std::move(e.name), std::move(e.value)});
    return attributes;
}

String AttributeValue(const TConnectionAttributes& attributes, const String& name,
                      const String& fallback) {
    for (const TConnectionAttribute& a : attributes)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0)
            return a.Value;
    return fallback;
}

String ConnectionValue(const String& value) {
    // Unbraced, a leading quote would open a quoted value and blanks at either end are trimmed.
    const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
                       !value.startsWith(u'"') && !value.startsWith(u'\'') &&
                       (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()));
    if (plain)
        return value;
    String doubled = value;
    doubled.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + doubled + u'}';
}

String MaskPassword(const String& text) {
    std::vector<Entry> entries;
    qsizetype failed = 0;
    const bool wellFormed = Scan(text, entries, failed);
    String masked = text;
    qsizetype limit = text.size(); // entries ending beyond it are cut off already
    if (!wellFormed) {
        limit = failed;
        // Whatever follows a password keyword in a string that cannot be read is all hidden.
        static const QRegularExpression keyword(
            QStringLiteral("(?:^|[;\\s{\"'])(?:pwd|password)\\s*="),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = keyword.match(text);
        if (match.hasMatch()) {
            limit = std::min(limit, match.capturedEnd());
            masked = text.left(match.capturedEnd()) + kMask;
        }
    }
    // From the back, so that earlier positions stay valid.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        String replacement;
        if (IsPassword(it->name))
            replacement = kMask;
        else if (!it->enclosure.isNull() && it->enclosure != u'{') {
            const String inner = MaskPassword(it->value);
            if (inner == it->value)
                continue;
            replacement = Quoted(inner, it->enclosure);
        } else
            continue;
        if (it->valueEnd <= limit)
            masked.replace(it->valueStart, it->valueEnd - it->valueStart, replacement);
    }
    return masked;
}

} // namespace ado
