#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"

#include <charconv>
#include <cmath>

namespace {

using Kind = TVarRec::Kind;

// Padding beyond this is a placeholder gone wrong ("%999999999d", or a width argument taken from
// bad data), not a layout: it would ask for gigabytes and end the program instead of failing.
constexpr int kMaxPadding = 1 << 20;

// One placeholder as parsed. -1 stands for a width or precision that was not given, which differs
// from 0: "%.0f" shows no decimals, "%f" shows two.
struct Spec {
    bool leftJustify = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Serves a single call: it holds references to the format, arguments and settings, which must
// outlive it, and argIndex_ is not reset between runs.
class Formatter {
public:
    Formatter(const String& format, const TVarRecs& args, const TFormatSettings& settings)
        : format_(format), args_(args), settings_(settings) {}

    String run();

private:
    [[noreturn]] void invalid() const {
        throw EConvertError(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format_));
    }
    [[noreturn]] void noArgument() const {
        throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format_));
    }
    // Hands out arguments in order and raises past the last one. An explicit index is checked here
    // too, not where it is parsed.
    const TVarRec& nextArg() {
        if (argIndex_ >= args_.size())
            noArgument();
        return args_[argIndex_++];
    }
    int readNumber(qsizetype& i);
    String convert(const Spec& spec, const TVarRec& arg);
    String convertFloat(const Spec& spec, double value);

    const String& format_;
    const TVarRecs& args_;
    const TFormatSettings& settings_;
    size_t argIndex_ = 0;
};

// A number or "*" (the next integer argument); -1 when neither is there.
int Formatter::readNumber(qsizetype& i) {
    if (i < format_.size() && format_[i] == u'*') {
        ++i;
        const TVarRec& arg = nextArg();
        if (arg.kind() != Kind::vtInteger)
            invalid();
        return int(arg.asInt64());
    }
    if (i >= format_.size() || !format_[i].isDigit())
        return -1;
    qint64 n = 0;
    while (i < format_.size() && format_[i].isDigit()) {
        // Stops growing at INT32_MAX, so a long run of digits cannot overflow and still exceeds
        // kMaxPadding: "%99999999999d" ends as invalid.
        n = std::min<qint64>(n * 10 + format_[i].digitValue(), INT32_MAX);
        ++i;
    }
    return int(n);
}

String Formatter::run() {
    String out;
    out.reserve(format_.size() + 16);
    for (qsizetype i = 0; i < format_.size();) {
        const QChar c = format_[i];
        if (c != u'%') {
            const qsizetype next = format_.indexOf(u'%', i);
            const qsizetype end = next < 0 ? format_.size() : next;
            out += QStringView(format_).mid(i, end - i);
            i = end;
            continue;
        }
        ++i;
        if (i < format_.size() && format_[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Spec spec;
        // The first number may be an index or a width; only a colon after it tells. In "%2:5d" the
        // 2 moves argIndex_ to the third argument and 5 is read next as the width; later
        // placeholders carry on from the fourth.
        int number = readNumber(i);
        if (number >= 0 && i < format_.size() && format_[i] == u':') {
            argIndex_ = size_t(number);
            ++i;
            number = -1;
        }
        if (number < 0) {
            if (i < format_.size() && format_[i] == u'-') {
                spec.leftJustify = true;
                ++i;
            }
            number = readNumber(i);
        }
        if (number > kMaxPadding)
            invalid();
        spec.width = number;
        if (i < format_.size() && format_[i] == u'.') {
            ++i;
            // "%.f" and a negative "*" both mean precision 0, not the default.
            spec.precision = readNumber(i);
            if (spec.precision < 0)
                spec.precision = 0;
        }
        if (i >= format_.size())
            invalid();
        spec.type = format_[i].toLower();
        ++i;
        // The value is taken only after a "*" width and precision, so "%*.*f" uses three arguments
        // in that order.
        String text = convert(spec, nextArg());
        if (spec.width > text.size()) {
            const String fill(spec.width - text.size(), u' ');
            text = spec.leftJustify ? text + fill : fill + text;
        }
        out += text;
    }
    return out;
}

// Counts digits without the sign: -42 with precision 5 gives "-00042". The default precision of -1
// adds nothing.
String zeroPadded(String digits, int precision) {
    bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    if (precision > digits.size())
        digits = String(precision - digits.size(), u'0') + digits;
    return negative ? u'-' + digits : digits;
}

// Each type letter accepts only fitting kinds and does not convert between them, so an integer
// under "%f" raises; a boolean fits no letter at all.
String Formatter::convert(const Spec& spec, const TVarRec& arg) {
    // The precision of an integer pads it with zeros; of text and floating-point numbers it cuts.
    if (spec.precision > kMaxPadding && QStringView(u"dux").contains(spec.type))
        invalid();
    switch (spec.type.unicode()) {
    case u'd':
        if (!arg.isInteger())
            invalid();
        return zeroPadded(String::number(arg.asInt64()), spec.precision);
    // The argument's kind decides how a negative number wraps, here and for x: -1 as vtInteger
    // gives 4294967295, as vtInt64 18446744073709551615.
    case u'u':
        if (!arg.isInteger())
            invalid();
        return zeroPadded(arg.kind() == Kind::vtInteger ? String::number(quint32(arg.asInt64()))
                                                        : String::number(quint64(arg.asInt64())),
                          spec.precision);
    case u'x':
        if (!arg.isInteger())
            invalid();
        return zeroPadded(arg.kind() == Kind::vtInteger
                              ? String::number(quint32(arg.asInt64()), 16).toUpper()
                              : String::number(quint64(arg.asInt64()), 16).toUpper(),
                          spec.precision);
    case u'e':
    case u'f':
    case u'g':
    case u'n':
    case u'm':
        if (arg.kind() != Kind::vtExtended)
            invalid();
        return convertFloat(spec, arg.asDouble());
    case u's':
        if (arg.kind() != Kind::vtString && arg.kind() != Kind::vtChar)
            invalid();
        return spec.precision >= 0 ? arg.asString().left(spec.precision) : arg.asString();
    case u'p':
        if (arg.kind() != Kind::vtPointer)
            invalid();
        return String::number(quint64(arg.asInt64()), 16)
            .toUpper()
            .rightJustified(int(sizeof(void*) * 2), u'0');
    default:
        invalid();
    }
}

// A magnitude as decimal digits d1 d2 ... with the point after the first `exponent` + 1 of them,
// rounded half away from zero from its 17-digit expansion, as the system rounds.
struct Decimal {
    String digits;
    int exponent = 0;
};

// Needs a finite magnitude without a sign, since everything before the "e" is taken as digits.
// 125.0 gives the digits 125 followed by fourteen zeros, with exponent 2.
Decimal expand(double magnitude) {
    // The digits printf's "%.16e" gives, without its locale and stream machinery.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 16)
            .ptr;
    const String text = String::fromLatin1(buffer, end - buffer);
    const qsizetype e = text.indexOf(u'e');
    return {text.left(e).remove(u'.'), text.mid(e + 1).toInt()};
}

// Keeps `keep` significant digits; 0 or fewer leaves "0" or a carried "1".
Decimal roundTo(Decimal d, int keep) {
    if (keep >= d.digits.size())
        return d;
    const bool up = keep >= 0 && d.digits[keep] >= u'5';
    // The cut falls before the first digit. 0.006 at two decimals has exponent -3 and keep 0, and
    // its 6 carries to a 1 with exponent -2, which is 0.01; 0.0006 has keep -1 and becomes 0.
    if (keep <= 0) {
        const bool carry = keep == 0 && d.digits[0] >= u'5';
        return carry ? Decimal{QStringLiteral("1"), d.exponent + 1}
                     : Decimal{QStringLiteral("0"), 0};
    }
    d.digits.truncate(keep);
    if (up) {
        // Carries leftwards through nines. When all of them are nines the number gains a place:
        // 999 becomes 000, then 100 with the exponent raised by one, which keeps the digit count.
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits[i] == u'9')
            d.digits[i--] = u'0';
        if (i < 0) {
            d.digits.prepend(u'1');
            d.digits.chop(1);
            ++d.exponent;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    return d;
}

// Fixed notation with `decimals` decimals, thousands grouped when asked; no sign.
String fixedDigits(double magnitude, int decimals, bool group, const TFormatSettings& s) {
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = magnitude == 0 ? Decimal{QStringLiteral("0"), 0} : expand(magnitude);
    d = roundTo(d, d.exponent + 1 + decimals);
    String whole;
    String fraction;
    // Walks the decimal places from the highest down to the last one wanted, giving 0 where no
    // digit exists. For 0.05 at two decimals the exponent is -2, so places 0 and -1 give zeros and
    // place -2 gives the 5.
    for (int position = std::max(d.exponent, 0); position >= -decimals; --position) {
        const qsizetype index = d.exponent - position;
        const QChar digit = index >= 0 && index < d.digits.size() ? d.digits[index] : QChar(u'0');
        (position >= 0 ? whole : fraction) += digit;
    }
    // Separators go in from the right, so inserting one does not shift the positions still to
    // come: 1234567 takes them at 4 and 1.
    if (group)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, s.ThousandSeparator);
    return fraction.isEmpty() ? whole : whole + s.DecimalSeparator + fraction;
}

// Tests the finished text, not the value, so that -0.001 at two decimals prints "0.00" without a
// minus. Separators are skipped.
bool allZero(const String& digits) {
    for (QChar c : digits)
        if (c.isDigit() && c != u'0')
            return false;
    return true;
}

// `amount` comes without a sign; `negative` picks which of the two settings places the symbol. A
// setting outside the listed cases falls back to form 0.
String currency(const String& amount, bool negative, const TFormatSettings& s) {
    const String& c = s.CurrencyString;
    if (!negative) {
        switch (s.CurrencyFormat) {
        case 1:
            return amount + c;
        case 2:
            return c + u' ' + amount;
        case 3:
            return amount + u' ' + c;
        default:
            return c + amount;
        }
    }
    switch (s.NegCurrFormat) {
    case 1:
        return u'-' + c + amount;
    case 2:
        return c + u'-' + amount;
    case 3:
        return c + amount + u'-';
    case 4:
        return u'(' + amount + c + u')';
    case 5:
        return u'-' + amount + c;
    case 6:
        return amount + u'-' + c;
    case 7:
        return amount + c + u'-';
    case 8:
        return u'-' + amount + u' ' + c;
    case 9:
        return u'-' + c + u' ' + amount;
    case 10:
        return amount + u' ' + c + u'-';
    case 11:
        return c + u' ' + amount + u'-';
    case 12:
        return c + u' ' + u'-' + amount;
    case 13:
        return amount + u'-' + u' ' + c;
    case 14:
        return u'(' + c + u' ' + amount + u')';
    case 15:
        return u'(' + amount + u' ' + c + u')';
    default:
        return u'(' + c + amount + u')';
    }
}

String Formatter::convertFloat(const Spec& spec, double value) {
    // These have no digits or exponent for expand to split, so they leave first. Precision is
    // ignored, but run still pads them.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);
    String body;
    switch (spec.type.unicode()) {
    case u'f':
        body = fixedDigits(magnitude, spec.precision < 0 ? 2 : spec.precision, false, settings_);
        break;
    case u'n':
        body = fixedDigits(magnitude, spec.precision < 0 ? 2 : spec.precision, true, settings_);
        break;
    // Returns directly because the regional form decides where the minus stands, not the common
    // last line.
    case u'm': {
        const int decimals = spec.precision < 0 ? settings_.CurrencyDecimals : spec.precision;
        body = fixedDigits(magnitude, decimals, true, settings_);
        return currency(body, negative && !allZero(body), settings_);
    }
    case u'e': {
        // For e the precision counts all significant digits, not decimals: 1234.5 under "%.3e"
        // gives "1.23E+003".
        const int digits = std::clamp(spec.precision < 0 ? 15 : spec.precision, 1, 18);
        Decimal d =
            magnitude == 0 ? Decimal{QStringLiteral("0"), 0} : roundTo(expand(magnitude), digits);
        d.digits = d.digits.leftJustified(digits, u'0');
        String mantissa = d.digits.left(1);
        if (digits > 1)
            mantissa += settings_.DecimalSeparator + d.digits.mid(1);
        body = mantissa + u'E' + (d.exponent < 0 ? u'-' : u'+') +
               String::number(std::abs(d.exponent)).rightJustified(3, u'0');
        break;
    }
    default:
        body = FloatToStrGeneral(magnitude, spec.precision < 0 ? 15 : spec.precision, settings_);
        break;
    }
    return negative && !allZero(body) ? u'-' + body : body;
}

} // namespace

String Format(const String& format, const TVarRecs& args, const TFormatSettings& settings) {
    return Formatter(format, args, settings).run();
}

String FloatToStrGeneral(double value, int precision, const TFormatSettings& settings) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    precision = std::clamp(precision, 1, 18);
    const String sign = std::signbit(value) && value != 0 ? QStringLiteral("-") : String();
    if (value == 0)
        return QStringLiteral("0");
    const Decimal d = roundTo(expand(std::fabs(value)), precision);
    String digits = d.digits;
    const int exponent = d.exponent;
    // Trailing zeros can go because the exponent keeps the place: 1500 is left with the digits 15,
    // and the zeros before the point are added again below.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    // Fixed notation holds from exponent -5 up to precision - 1. With 15 digits 0.00001 stays
    // "0.00001" and 0.000001 becomes "1E-6"; 1e15 would need a sixteenth digit and becomes "1E15".
    if (exponent >= precision || exponent < -5) {
        String mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += settings.DecimalSeparator + digits.mid(1);
        return sign + mantissa + u'E' + (exponent < 0 ? QStringLiteral("-") : String()) +
               String::number(std::abs(exponent));
    }
    if (exponent < 0)
        return sign + u'0' + settings.DecimalSeparator + String(-exponent - 1, u'0') + digits;
    const int whole = exponent + 1;
    if (digits.size() <= whole)
        return sign + digits + String(whole - digits.size(), u'0');
    return sign + digits.left(whole) + settings.DecimalSeparator + digits.mid(whole);
}
