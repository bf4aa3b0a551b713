#pragma once
// The 8-bit code pages of the system: ANSI (Windows-1252) and OEM (850).
//
// Characters that a code page lacks become a close look-alike where one exists, else "?".

#include "platform/rtl/String.h"

#include <QByteArray>

namespace rtl {

enum class CodePage { Ansi, Oem };

QByteArray ToCodePage(const String& text, CodePage page);
String FromCodePage(const QByteArray& bytes, CodePage page);

inline QByteArray ToAnsi(const String& text) {
    return ToCodePage(text, CodePage::Ansi);
}
inline String FromAnsi(const QByteArray& bytes) {
    return FromCodePage(bytes, CodePage::Ansi);
}
inline QByteArray ToOem(const String& text) {
    return ToCodePage(text, CodePage::Oem);
}
inline String FromOem(const QByteArray& bytes) {
    return FromCodePage(bytes, CodePage::Oem);
}

// One character of the ANSI code page, exactly: the byte of `c`, or -1 when the code page has no
// such character (no look-alike is taken). Texts that must arrive unchanged, such as passwords,
// are converted with these and refused when a character has no byte.
int AnsiByte(QChar c);
QChar AnsiChar(unsigned char byte);

// The text of a text file's bytes, as every reader of the product's text files takes them: a
// byte-order mark selects UTF-8 or UTF-16 (either byte order) and is dropped; otherwise bytes
// that are valid UTF-8 are UTF-8, and any others ANSI (1252).
String DecodeText(const QByteArray& bytes);

} // namespace rtl
