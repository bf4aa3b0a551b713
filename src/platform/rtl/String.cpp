/*
 * Trims, changes ASCII letter case and converts integers on plain text, holding no state between
 * calls. StrToInt and StrToIntDef both go through TryStrToInt, which holds the parsing and range
 * rules; they differ only in raising an error or returning the fallback.
 */
#include "platform/rtl/String.h"

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {
bool isTrimmed(QChar c) {
    return c.unicode() <= u' ';
}
} // namespace

String Trim(const String& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isTrimmed(s[first]))
        ++first;
    // The bound is first rather than 0: in an all-blank text the loop above has moved first to the
    // end, so this one does not run and the result is empty.
    while (last > first && isTrimmed(s[last - 1]))
        --last;
    return s.mid(first, last - first);
}

String TrimLeft(const String& s) {
    qsizetype first = 0;
    while (first < s.size() && isTrimmed(s[first]))
        ++first;
    return s.mid(first);
}

String TrimRight(const String& s) {
    qsizetype last = s.size();
    while (last > 0 && isTrimmed(s[last - 1]))
        --last;
    return s.left(last);
}

String UpperCase(const String& s) {
    String result = s;
    for (QChar& c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return result;
}

String LowerCase(const String& s) {
    String result = s;
    for (QChar& c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return result;
}

bool TryStrToInt(const String& s, int& value) {
    const String t = Trim(s);
    bool ok = false;
    qlonglong v = 0;
    qsizetype start = 0;
    bool negative = false;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        negative = t[0] == u'-';
        start = 1;
    }
    const String body = t.mid(start);
    if (body.startsWith(u'$'))
        v = body.mid(1).toLongLong(&ok, 16);
    else if (body.startsWith(u"0x", Qt::CaseInsensitive))
        v = body.mid(2).toLongLong(&ok, 16);
    else if (!body.isEmpty() && body[0].isDigit())
        v = body.toLongLong(&ok, 10);
    if (!ok)
        return false;
    if (negative)
        v = -v;
    // Hexadecimal may fill all 32 bits, decimal may not: "$FFFFFFFF" passes as 4294967295 and the
    // casts below make it -1, while decimal "2147483648" is refused.
    if (v < INT32_MIN || v > UINT32_MAX ||
        (v > INT32_MAX && !body.startsWith(u'$') && !body.startsWith(u"0x", Qt::CaseInsensitive)))
        return false;
    value = static_cast<int>(static_cast<qint32>(static_cast<quint32>(v)));
    return true;
}

int StrToInt(const String& s) {
    int value = 0;
    if (!TryStrToInt(s, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return value;
}

int StrToIntDef(const String& s, int fallback) {
    int value = 0;
    return TryStrToInt(s, value) ? value : fallback;
}

String IntToStr(qint64 value) {
    return String::number(value);
}

} // namespace rtl
