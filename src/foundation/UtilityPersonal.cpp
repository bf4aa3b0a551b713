/*
 * Tidies names, initials and postcodes, checks the form of e-mail addresses, and replaces unwanted
 * characters in text. Each function works on its argument alone and shares no state with the
 * others. The small character tests at the top know only ASCII letters and digits, whatever the
 * locale. ValidEmail reads its text once as a state machine, while the others edit a copy and
 * return it.
 */
#include "foundation/UtilityPersonal.h"

#include "platform/rtl/String.h"

namespace {

bool IsLowerAscii(QChar c) {
    return c >= u'a' && c <= u'z';
}
bool IsLetterAscii(QChar c) {
    return IsLowerAscii(c) || (c >= u'A' && c <= u'Z');
}
bool IsDigitAscii(QChar c) {
    return c >= u'0' && c <= u'9';
}
// Upper and lower case lie 32 apart in ASCII; an accented letter comes back unchanged.
QChar Raise(QChar c) {
    return IsLowerAscii(c) ? QChar(c.unicode() - 32) : c;
}

// Refuses blanks, control codes below 33, and the punctuation that has a role in an address. As
// "." is among these, an address cannot start with a dot or hold two in a row outside quotes.
bool IsAtomChar(char16_t c) {
    if (c < 33 || c > 255 || c == 127)
        return false;
    return !QStringView(u"\"(),./:;<>@[\\]").contains(QChar(c));
}

// The quote and the backslash are left out because they change the state in ValidEmail; blanks and
// "@" are allowed between quotes.
bool IsQuotedChar(char16_t c) {
    return c <= 255 && c != 13 && c != u'"' && c != u'\\';
}

} // namespace

// Only raises first letters and lowers nothing: "jan-peter McDonald" becomes "Jan-Peter McDonald".
String TUtilityPersonal::FixName(const String& name) {
    String result = name;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const bool wordStart = i == 0 || QStringView(u" ,-.").contains(result[i - 1]);
        if (wordStart)
            result[i] = Raise(result[i]);
    }
    return result;
}

String TUtilityPersonal::FixInitials(const String& initials) {
    String result = rtl::UpperCase(rtl::Trim(initials));
    // Runs backwards so that an insertion does not shift the positions still to be visited.
    for (qsizetype i = result.size() - 1; i >= 0; --i)
        if (result[i] != u'.')
            result.insert(i + 1, u'.');
    // Initials that already had dots now have them doubled: "J.P." has become "J..P.." and shrinks
    // back to "J.P.".
    for (qsizetype at = result.indexOf(u".."); at >= 0; at = result.indexOf(u".."))
        result.remove(at, 1);
    return result;
}

String TUtilityPersonal::FixZipcode(const String& zipcode) {
    String result = zipcode;
    // Only four digits directly followed by two letters get the blank: "1234ab" becomes "1234 AB".
    // Other input is just put in upper case.
    if (result.size() == 6 && IsDigitAscii(result[0]) && IsDigitAscii(result[1]) &&
        IsDigitAscii(result[2]) && IsDigitAscii(result[3]) && IsLetterAscii(result[4]) &&
        IsLetterAscii(result[5]))
        result.insert(4, u' ');
    return rtl::UpperCase(result);
}

bool TUtilityPersonal::ValidEmail(const String& email) {
    enum State {
        LocalStart,
        Word,
        Quoted,
        Escaped,
        AfterQuote,
        AfterDot,
        LabelStart,
        Label,
        Hyphen
    };
    State state = LocalStart;
    // Starts at one for the label after "@"; each dot in the domain adds another.
    int labels = 1;
    for (const QChar ch : email) {
        const char16_t c = ch.unicode();
        switch (state) {
        case LocalStart:
        case AfterDot:
            if (IsAtomChar(c))
                state = Word;
            else if (c == u'"')
                state = Quoted;
            else
                return false;
            break;
        case Word:
            if (c == u'@')
                state = LabelStart;
            else if (c == u'.')
                state = AfterDot;
            else if (!IsAtomChar(c))
                return false;
            break;
        case Quoted:
            if (c == u'\\')
                state = Escaped;
            else if (c == u'"')
                state = AfterQuote;
            else if (!IsQuotedChar(c))
                return false;
            break;
        // Whatever follows a backslash is accepted, even a quote, and the quoted part goes on.
        case Escaped:
            state = Quoted;
            break;
        case AfterQuote:
            if (c == u'@')
                state = LabelStart;
            else if (c == u'.')
                state = AfterDot;
            else
                return false;
            break;
        case LabelStart:
            if (!IsLetterAscii(ch))
                return false;
            state = Label;
            break;
        case Label:
            if (c == u'.') {
                ++labels;
                state = LabelStart;
            } else if (c == u'-') {
                state = Hyphen;
            } else if (!IsLetterAscii(ch) && !IsDigitAscii(ch)) {
                return false;
            }
            break;
        // Hyphens may repeat but not end a label, since a dot is refused here.
        case Hyphen:
            if (IsLetterAscii(ch) || IsDigitAscii(ch))
                state = Label;
            else if (c != u'-')
                return false;
            break;
        }
    }
    return state == Label && labels >= 2;
}

String TUtilityPersonal::MakeValid(const String& a) {
    static const String kInvalid = QStringLiteral(" !\"#%&()*+./\\");
    String result = a;
    // Replaced one for one, so the length stays the same: "a.b/c" becomes "a_b_c".
    for (QChar& c : result)
        if (kInvalid.contains(c))
            c = u'_';
    return result;
}
