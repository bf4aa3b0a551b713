/*
 * Searches, splits and hashes UTF-16 text and makes identifiers. The helpers in foundation::detail
 * count positions from 1 with 0 for not found, while BMFind counts from 0 and gives -1.
 */
#include "foundation/UtilityText.h"

#include <QUuid>
#include <array>

namespace foundation::detail {

int PosIgnoreCase(const String& subStr, const String& s, bool ignoreCase) {
    // An empty search text counts as not found; a match at 1 would keep ReplaceAll looping without
    // removing anything.
    if (subStr.isEmpty())
        return 0;
    const qsizetype at =
        ignoreCase ? rtl::UpperCase(s).indexOf(rtl::UpperCase(subStr)) : s.indexOf(subStr);
    return int(at + 1);
}

String ReplaceAll(const String& s, const String& find, const String& replacement) {
    String result;
    String rest = s;
    // Finished text moves to result and is not searched again, so replacing "a" by "aa" ends. With
    // "ab" and "-", "xAbx" gives "x", then "x-", then "x-x".
    while (!rest.isEmpty()) {
        const int at = PosIgnoreCase(find, rest, true);
        if (at == 1) {
            result += replacement;
            rest.remove(0, find.size());
        } else if (at > 1) {
            result += rest.left(at - 1);
            rest.remove(0, at - 1);
        } else {
            result += rest;
            break;
        }
    }
    return result;
}

} // namespace foundation::detail

String TUtilityText::EatStr(String& str, const String& delimiter) {
    // "a;b;c" returns "a" and leaves "b;c"; without a delimiter the whole text is taken.
    const qsizetype at = delimiter.isEmpty() ? -1 : str.indexOf(delimiter);
    String field;
    if (at < 0) {
        field = str;
        str.clear();
    } else {
        field = str.left(at);
        str.remove(0, at + delimiter.size());
    }
    return field;
}

int TUtilityText::HashOf(const String& key) {
    quint32 hash = 0;
    for (const QChar c : key)
        hash = ((hash << 2) | (hash >> 30)) ^ c.unicode();
    return int(hash);
}

int TUtilityText::BMFind(const char16_t* subStr, const char16_t* buf, int bufSize,
                         bool wholeWordOnly) {
    int m = 0;
    while (subStr[m] != 0)
        ++m;
    if (m == 0)
        return 0;

    // One entry per UTF-16 code unit, built afresh for every search and gone with it.
    std::array<quint32, 65536> shift;
    // The table takes 256 KB of stack. The last character is left out below, so no shift is 0 and
    // the search advances: "hello" gives h 4, e 3, l 1, and 5 for o and the rest.
    shift.fill(quint32(m));
    for (int i = 0; i <= m - 2; ++i)
        shift[subStr[i]] = quint32(m - 1 - i);

    for (qint64 k = m - 1; k < bufSize; k += shift[buf[k]]) {
        qint64 i = k;
        int j = m - 1;
        while (subStr[j] == buf[i] && j > 0) {
            --j;
            --i;
        }
        if (subStr[j] != buf[i])
            continue;
        if (wholeWordOnly) {
            // Only letters extend a word, so "cat" is found in "cat1" but not in "cats". A
            // rejected match continues with the normal shift.
            if (i > 0 && QChar(buf[i - 1]).isLetter())
                continue;
            if (k < bufSize - 1 && QChar(buf[k + 1]).isLetter())
                continue;
        }
        return int(i);
    }
    return -1;
}

String TUtilityText::createGuidId() {
    String id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Removing braces and hyphens leaves 32 of the 38 characters.
    for (const char16_t* mark : {u"{", u"}", u"-"})
        id = foundation::detail::ReplaceAll(id, String::fromUtf16(mark), String());
    return id;
}
