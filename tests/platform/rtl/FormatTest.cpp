/*
 * Checks Format against tables of format strings, arguments and exact results, first for valid
 * placeholders and then for those that must raise EConvertError. The valid cases use fixed Dutch
 * settings, so the expected separators and currency layout do not depend on the machine; the error
 * cases need no settings because their messages only quote the format string.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

// Currency format 2 puts the symbol and a space before the amount, and negative format 12 keeps
// that order with the minus next to the number: "€ -3,00".
TFormatSettings dutch() {
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'-';
    s.CurrencyString = QStringLiteral("€");
    s.CurrencyFormat = 2;
    s.NegCurrFormat = 12;
    return s;
}

struct FormatCase {
    const char* format;
    TVarRecs args;
    const char* expected;
};

// Halves round away from zero, so 2.25 gives 2,3 and 0.5 gives 1, but 2.675 gives 2,67 because the
// nearest double lies just below it. With %e the precision counts all digits, not just decimals:
// %.3e gives 1,23.
TEST(Format, ConvertsEachPlaceholderKind) {
    // An index also moves the position for what follows: after %0:s a plain %s takes argument 1.
    // Each star consumes an argument before the value, so 4, 2, 3 means width 4, precision 2 and
    // value 3, giving "03" and two spaces. For %d the precision pads with zeros, while for %s it
    // cuts the text.
    const FormatCase cases[] = {
        {"Melding: %s (%s)", {"Kan niet", "Exception"}, "Melding: Kan niet (Exception)"},
        {"Resultcode %d from \"%s\" ",
         {2, "KolvaCore.exe"},
         "Resultcode 2 from \"KolvaCore.exe\" "},
        {"%5d|%-5d|%.3d", {42, 42, 7}, "   42|42   |007"},
        {"%d", {qint64(-9000000000)}, "-9000000000"},
        {"%u", {-1}, "4294967295"},
        {"%x %.4x", {255, 10}, "FF 000A"},
        {"%.1f", {2.25}, "2,3"},
        {"%f", {-1234.5}, "-1234,50"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%m", {1234.5}, "€ 1.234,50"},
        {"%m", {-3.0}, "€ -3,00"},
        {"%e", {1.5}, "1,50000000000000E+000"},
        {"%.3e", {-0.000123}, "-1,23E-004"},
        {"%g", {0.5}, "0,5"},
        {"%g", {1e20}, "1E20"},
        {"%g", {1234.0}, "1234"},
        {"%.2f|%.0f|%.1f", {2.675, 0.5, 9.96}, "2,67|1|10,0"},
        {"%.3s|%s", {"abcdef", QChar(u'z')}, "abc|z"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*.*d", {4, 1, 4, 2, 3}, "   1|03  "},
        {"100%%", {}, "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, dutch()),
                  QString::fromUtf8(c.expected))
            << c.format;
}

TEST(Format, RaisesTheTwoConversionErrors) {
    struct Bad {
        const char* format;
        TVarRecs args;
        const char* message;
    };
    // Arguments are not converted to fit: the integer 3 is refused for %f as well as for %s. A
    // width passed through a star obeys the same kind of limit as one written in the format.
    const Bad cases[] = {
        {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {3}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {3}, "Format '%f' invalid or incompatible with argument"},
        {"%s %s", {"one"}, "No argument for format '%s %s'"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"50%", {}, "Format '50%' invalid or incompatible with argument"},
        // Padding that would need gigabytes.
        {"%999999999d", {5}, "Format '%999999999d' invalid or incompatible with argument"},
        {"%.999999999d", {5}, "Format '%.999999999d' invalid or incompatible with argument"},
        {"%*s", {2000000, "x"}, "Format '%*s' invalid or incompatible with argument"},
    };
    for (const auto& c : cases) {
        try {
            Format(QString::fromUtf8(c.format), c.args);
            // Without this line a call that returns normally would pass unnoticed.
            ADD_FAILURE() << c.format << " did not raise";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            // The catch also accepts derived classes, so the exact class is checked by name.
            EXPECT_EQ(e.ClassName(), "EConvertError");
        }
    }
}

} // namespace
