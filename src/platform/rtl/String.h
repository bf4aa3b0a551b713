#pragma once
// The system's text type and the small text operations every unit leans on.

#include <QString>

using String = QString;

namespace rtl {

// Removes every character up to and including the blank (code 32) at both ends, the way the
// system trims text: blanks and control characters alike.
String Trim(const String& s);
String TrimLeft(const String& s);
String TrimRight(const String& s);

// Upper and lower case of the ASCII letters only; every other character stays as it is.
String UpperCase(const String& s);
String LowerCase(const String& s);

// Integer conversions in the system's own rules: decimal with an optional sign, or hexadecimal
// after "$" or "0x". StrToInt raises EConvertError ("'%s' is not a valid integer value").
int StrToInt(const String& s);
int StrToIntDef(const String& s, int fallback);
bool TryStrToInt(const String& s, int& value);
String IntToStr(qint64 value);

} // namespace rtl
