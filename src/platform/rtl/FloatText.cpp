#include "platform/rtl/FloatText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace rtl {

bool TryStrToFloat(const String& text, double& value, const TFormatSettings& settings) {
    const String t = Trim(text);
    const auto digit = [&](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    std::string plain;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        if (t[i++] == u'-')
            plain += '-';
    int wholeDigits = 0;
    int groupDigits = 0;
    bool grouped = false;
    while (i < t.size()) {
        if (digit(i)) {
            plain += char(t[i++].unicode());
            ++wholeDigits;
            ++groupDigits;
        } else if (t[i] == settings.ThousandSeparator &&
                   settings.ThousandSeparator != settings.DecimalSeparator && wholeDigits > 0 &&
                   digit(i + 1)) {
            // Grouping is taken only where it stands in threes, so that a stray separator is
            // refused rather than read as a number ten or a thousand times too large.
            if (grouped ? groupDigits != 3 : groupDigits > 3)
                return false;
            grouped = true;
            groupDigits = 0;
            ++i;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return false;
    int fractionDigits = 0;
    if (i < t.size() && t[i] == settings.DecimalSeparator) {
        plain += '.';
        for (++i; digit(i); ++i, ++fractionDigits)
            plain += char(t[i].unicode());
    }
    if (wholeDigits + fractionDigits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            plain += char(t[i++].unicode());
        if (!digit(i))
            return false;
        while (digit(i))
            plain += char(t[i++].unicode());
    }
    if (i != t.size())
        return false;
    // from_chars, unlike strtod, ignores the C library's locale, which Qt sets from LANG.
    double parsed = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace rtl
