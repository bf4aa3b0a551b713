// libFuzzer target: the e-mail scanner agrees with the address grammar written as a regular
// expression: dot-separated words or quoted strings, "@", and two or more domain labels that
// start with a letter and do not end in a hyphen.

#include "FuzzCheck.h"
#include "foundation/UtilityPersonal.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& Grammar() {
    static const QRegularExpression grammar = [] {
        const String atom =
            QStringLiteral("[\\x{21}\\x{23}-\\x{27}\\x{2A}\\x{2B}\\x{2D}\\x{30}-\\x{39}"
                           "\\x{3D}\\x{3F}\\x{41}-\\x{5A}\\x{5E}-\\x{7E}\\x{80}-\\x{FF}]");
        const String quoted = QStringLiteral(
            "\"(?:[\\x{00}-\\x{0C}\\x{0E}-\\x{21}\\x{23}-\\x{5B}\\x{5D}-\\x{FF}]|\\\\[\\s\\S])*\"");
        const String word = QStringLiteral("(?:") + atom + QStringLiteral("+|") + quoted + u')';
        const String label = QStringLiteral("[A-Za-z](?:-*[A-Za-z0-9])*");
        return QRegularExpression(
            QStringLiteral("\\A%1(?:\\.%1)*@%2(?:\\.%2)+\\z").arg(word, label));
    }();
    return grammar;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes are characters 0 to 255; byte 1 makes the next byte a character above 255.
    String email;
    for (size_t i = 0; i < size; ++i)
        email += data[i] == 1 && i + 1 < size ? QChar(char16_t(0x100 + data[++i])) : QChar(data[i]);
    const bool expected = Grammar().match(email).hasMatch();
    if (TUtilityPersonal::ValidEmail(email) != expected)
        fuzz::Fail("ValidEmail agrees with the grammar",
                   expected ? QStringLiteral("valid") : QStringLiteral("invalid"), email);
    return 0;
}
