#pragma once
// Personal data as users type it into forms: names, initials, Dutch postcodes, e-mail addresses.
// Only the ASCII letters are ever raised to upper case; accented letters keep their case.

#include "platform/rtl/String.h"

struct TUtilityPersonal {
    // Raises the first letter of the name and every letter after a blank, comma, hyphen or full
    // stop ("abc def-ghi" gives "Abc Def-Ghi"). Nothing is lowered; the length never changes.
    static String FixName(const String& name);
    // Trimmed, upper case, every character followed by exactly one full stop ("ab" gives
    // "A.B.", "a b" gives "A. .B."); an empty or blank text gives an empty text.
    static String FixInitials(const String& initials);
    // "1234ab" and "1234AB" give "1234 AB": a space goes between four digits and two letters of a
    // six-character text; every text is upper-cased, nothing else changes.
    static String FixZipcode(const String& zipcode);
    // True for an address whose local part is dot-separated words or quoted strings and whose
    // domain has two or more labels, each starting with a letter and not ending in a hyphen.
    static bool ValidEmail(const String& email);
    // Space and ! " # % & ( ) * + . / \ each replaced by "_"; the length never changes.
    static String MakeValid(const String& a);
};
