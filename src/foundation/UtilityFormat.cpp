/*
 * Turns sizes and durations into display text, pads text to a width, and reads decimal numbers the
 * same way under every locale. The time functions split their input into whole hours, minutes and
 * seconds and hand each part to Padded, which rests on LPadStr. IntlStrToFloat works the other
 * way: it unifies the separator, has IsDecimalNumber vet the syntax, and only then converts.
 * Nothing is kept between calls.
 */
#include "foundation/UtilityFormat.h"

#include "foundation/UtilityDebug.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// The width is a minimum and a minus sign counts towards it: width 2 turns 5 into "05" and leaves
// -5 as "-5".
String Padded(qint64 number, int width) {
    return TUtilityFormat::LPadStr(u'0', width, rtl::IntToStr(number));
}

// Blanks, a sign, digits with at most one full stop, an exponent, blanks: the decimal numbers
// the system reads, nothing more (no thousands separators, no "INF" or "NAN").
bool IsDecimalNumber(const QByteArray& text) {
    // Works as a cursor that only moves forward. The caller trims first; a blank met here fails
    // the test.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the stop are added up, so "5." and ".5" pass while a lone "." does
    // not.
    qsizetype mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over fails: in "1.2.3" the cursor halts at the second stop.
    return i == n;
}

} // namespace

String TUtilityFormat::PrettySize(int size, bool inBits) {
    if (!inBits) {
        if (size > 1073741824)
            return Format(QStringLiteral("%.1f GB"), {size / 1073741824.0});
        if (size > 1048576)
            return Format(QStringLiteral("%.1f MB"), {size / 1048576.0});
        if (size > 1024)
            return Format(QStringLiteral("%.1f KB"), {size / 1024.0});
        return Format(QStringLiteral("%d b"), {size});
    }
    // Counted in 64 bits: from 256 MiB on the bit count no longer fits in 32.
    const qint64 bits = qint64(size) * 8;
    if (bits > 1048576000)
        return Format(QStringLiteral("%.1f Gb"), {double(bits) / 1048576000.0});
    if (bits > 1024000)
        return Format(QStringLiteral("%.1f Mb"), {double(bits) / 1024000.0});
    if (bits > 1000)
        return Format(QStringLiteral("%.1f Kb"), {double(bits) / 1000.0});
    return Format(QStringLiteral("%d b"), {bits});
}

String TUtilityFormat::MsToTime(quint32 mseconds) {
    const double seconds = mseconds / 1000.0;
    const qint64 whole = qint64(std::trunc(seconds));
    // Rounded because the fraction is inexact: for 1001 ms it comes out just under 0.001, and
    // truncation would show 000.
    const qint64 millis = std::llround((seconds - double(whole)) * 1000.0);
    return Padded(whole / 3600, 1) + u':' + Padded(whole % 3600 / 60, 2) + u':' +
           Padded(whole % 60, 2) + u'.' + Padded(millis, 3);
}

String TUtilityFormat::SecToTime(int second) {
    // Division truncates toward zero, so the three parts add up to the input again, below zero as
    // well. 3725 gives 1, 2 and 5, shown as "1:02:05".
    const qint64 hours = qint64(second) / 3600;
    const qint64 minutes = (qint64(second) - hours * 3600) / 60;
    const qint64 seconds = qint64(second) - (hours * 3600 + minutes * 60);
    return Padded(hours, 1) + u':' + Padded(minutes, 2) + u':' + Padded(seconds, 2);
}

String TUtilityFormat::LPadStr(QChar ch, int count, const String& s) {
    // Also catches a zero or negative count, so the fill length below is positive.
    if (s.size() >= count)
        return s;
    return String(count - s.size(), ch) + s;
}

String TUtilityFormat::RPadStr(const String& str, int len, QChar ch) {
    if (len <= 0)
        return String();
    // Cut first, then trimmed: "  abc" with length 4 keeps "ab" and gets two fill characters.
    const String kept = rtl::Trim(str.left(len));
    return kept + String(len - kept.size(), ch);
}

double TUtilityFormat::IntlStrToFloat(const String& value, double defVal) {
    String text = rtl::Trim(value);
    // A thousands separator ends up as a second stop, "1.234,5" becoming "1.234.5", which the
    // syntax check refuses.
    text.replace(u',', u'.');
    const QByteArray latin = text.toLatin1();
    if (!IsDecimalNumber(latin))
        return defVal;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
    const char* first = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    double result = 0;
    const auto [end, error] = std::from_chars(first, latin.constData() + latin.size(), result);
    if (error == std::errc() && end == latin.constData() + latin.size())
        return result;
    if (error == std::errc::result_out_of_range) {
        // Syntax that passed but a number that does not fit: on record, then the default.
        const ERangeError failure(
            Format(QStringLiteral("'%s' is out of the range of a double"), {value}));
        TUtilityDebug::Debug(&failure, nullptr, String(), false);
    }
    return defVal;
}
