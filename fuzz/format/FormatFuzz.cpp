// libFuzzer target: Format takes any format text with any argument list. It returns a text or
// raises EConvertError with one of its two messages, nothing else; a text without placeholders
// comes back as it is, and "%s" of a text gives that text.

#include "FuzzCheck.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// The first draw picks the kind and the second the value. The static type of each argument selects
// the TVarRec constructor, so the explicit template types matter: int, long long and unsigned must
// stay distinct.
TVarRec MakeArg(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return TVarRec(in.ConsumeIntegral<int>());
    case 1:
        return TVarRec(in.ConsumeIntegral<long long>());
    case 2:
        return TVarRec(in.ConsumeIntegral<unsigned>());
    case 3:
        return TVarRec(in.ConsumeFloatingPoint<double>());
    case 4:
        return TVarRec(String::fromUtf8(in.ConsumeRandomLengthString(32)));
    case 5:
        return TVarRec(QChar(in.ConsumeIntegral<char16_t>()));
    case 6:
        return TVarRec(reinterpret_cast<const void*>(in.ConsumeIntegral<quintptr>()));
    default:
        return TVarRec(in.ConsumeBool());
    }
}

// When the first bool is false, the settings stay as FormatSettings() gives them. Otherwise the
// separators may be any UTF-16 unit, a percent sign or a null included.
TFormatSettings MakeSettings(FuzzedDataProvider& in) {
    TFormatSettings settings = FormatSettings();
    if (in.ConsumeBool()) {
        settings.DecimalSeparator = QChar(in.ConsumeIntegral<char16_t>());
        settings.ThousandSeparator = QChar(in.ConsumeIntegral<char16_t>());
        settings.CurrencyString = String::fromUtf8(in.ConsumeRandomLengthString(4));
        settings.CurrencyFormat = in.ConsumeIntegralInRange(0, 3);
        settings.NegCurrFormat = in.ConsumeIntegralInRange(0, 15);
        settings.CurrencyDecimals = in.ConsumeIntegralInRange(0, 20);
    }
    return settings;
}

// One placeholder with flags, width and precision, checked against the text written out by hand.
void CheckPlaceholder(FuzzedDataProvider& in) {
    const bool left = in.ConsumeBool();
    // For width and precision, -1 means that the part is left out of the placeholder; 0 is still
    // written, as in "%0.0d".
    const int width = in.ConsumeIntegralInRange(-1, 40);
    const int precision = in.ConsumeIntegralInRange(-1, 40);
    const char type = "dusx"[in.ConsumeIntegralInRange(0, 3)];
    const bool wide = in.ConsumeBool();
    const qint64 number = wide ? in.ConsumeIntegral<qint64>() : in.ConsumeIntegral<int>();
    const String text = String::fromUtf8(in.ConsumeRandomLengthString(48));

    String format = QStringLiteral("%");
    if (left)
        format += u'-';
    if (width >= 0)
        format += String::number(width);
    if (precision >= 0)
        format += u'.' + String::number(precision);
    format += QChar::fromLatin1(type);

    String expected;
    if (type == 's') {
        expected = precision >= 0 ? text.left(precision) : text;
    } else {
        // A narrow number goes through quint32 so that its sign does not spread into the upper
        // half: int -1 is expected as 4294967295 or FFFFFFFF, not as sixteen F digits.
        const quint64 bits = wide ? quint64(number) : quint64(quint32(number));
        // Negating the lowest qint64 directly would overflow. Adding 1 first, negating, then
        // adding 1ULL unsigned gives its magnitude, 9223372036854775808.
        String digits = type == 'd'
                            ? String::number(number < 0 ? -(number + 1) + 1ULL : quint64(number))
                        : type == 'u' ? String::number(bits)
                                      : String::number(bits, 16).toUpper();
        // For numbers the precision is a minimum count of digits, and the sign is added
        // afterwards: -5 with precision 3 becomes "-005".
        if (digits.size() < precision)
            digits.prepend(String(precision - digits.size(), u'0'));
        expected = (type == 'd' && number < 0 ? QStringLiteral("-") : String()) + digits;
    }
    // Width counts the sign, pads with blanks and never cuts: "-005" in width 6 gets two blanks,
    // after it with the "-" flag and before it without.
    if (expected.size() < width)
        expected = left ? expected.leftJustified(width) : expected.rightJustified(width);

    // The argument must have the same size as the one assumed for the expected digits, hence the
    // cast back to int when the number is not wide.
    const TVarRec arg = type == 's' ? TVarRec(text) : wide ? TVarRec(number) : TVarRec(int(number));
    // No handler surrounds this call: the placeholder is well formed and fits its argument, so an
    // EConvertError here ends the run.
    const String actual = Format(format, {arg});
    if (actual != expected)
        fuzz::Fail("one placeholder", format + QStringLiteral(" gives ") + expected, actual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const TFormatSettings settings = MakeSettings(in);
    TVarRecs args;
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n)
        args.push_back(MakeArg(in));
    // This takes all that remains, so settings and arguments have to be drawn before it.
    const String format = String::fromUtf8(in.ConsumeRemainingBytesAsString());

    // Only EConvertError is caught; any other exception leaves the target and stops the run.
    try {
        const String text = Format(format, args, settings);
        if (!format.contains(u'%'))
            fuzz::CheckEqual(format, text, "a text without placeholders comes back unchanged");
    } catch (const EConvertError& e) {
        const String invalid = QStringLiteral("Format '%1' invalid or incompatible with argument");
        const String missing = QStringLiteral("No argument for format '%1'");
        // The whole message is compared. Each template gets a single arg call, so a "%1" inside
        // the fuzzed format is not substituted again.
        if (e.Message() != invalid.arg(format) && e.Message() != missing.arg(format))
            fuzz::Fail("EConvertError with another message", invalid.arg(format), e.Message());
        fuzz::Check(format.contains(u'%'), "only a placeholder can fail");
    }

    // A text argument goes through "%s" unchanged, and "%%" is a percent sign.
    if (!args.empty() && args[0].kind() == TVarRec::Kind::vtString) {
        fuzz::CheckEqual(args[0].asString(), Format(QStringLiteral("%s"), {args[0]}, settings),
                         "%s of a text");
        // This reads as "%%", then "%0:s", which names argument 0 explicitly, then "%%": the text
        // abc gives "%abc%".
        fuzz::CheckEqual(u'%' + args[0].asString() + u'%',
                         Format(QStringLiteral("%%%0:s%%"), {args[0]}, settings), "%% around %s");
    }

    // The same bytes read once more as a single placeholder and its argument.
    FuzzedDataProvider again(data, size);
    // This runs whether the free format above returned or raised, and needs its own provider
    // because the first one is used up.
    CheckPlaceholder(again);
    return 0;
}
