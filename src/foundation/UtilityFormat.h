#pragma once
// Numbers as display text, padding, and decimal numbers written with either separator.

#include "platform/rtl/String.h"

struct TUtilityFormat {
    // A size in bytes as "1.5 KB", "3.0 MB", "1.2 GB" or "512 b" (multiples of 1024, strictly
    // above each bound); with `inBits` the size times 8 as "1.6 Kb", "Mb", "Gb" (multiples 1000,
    // 1024000, 1048576000) or "800 b". One decimal, with the locale's decimal separator.
    static String PrettySize(int size, bool inBits);
    // Milliseconds as "h:mm:ss.zzz" ("1:30:00.000"); hours are never cut.
    static String MsToTime(quint32 mseconds);
    // Seconds as "h:mm:ss" ("100:00:00"); each part of a negative duration carries its own sign
    // (-90 gives "0:-1:-30").
    static String SecToTime(int second);
    // `s` preceded by as many `ch` as make it `count` long; a longer `s` is not cut.
    static String LPadStr(QChar ch, int count, const String& s);
    // The first `len` characters of `str`, trimmed of blanks and control characters, padded
    // with `ch` to exactly `len` characters (empty for a negative `len`).
    static String RPadStr(const String& str, int len, QChar ch);
    // `value` read as a decimal number with "," or "." as the decimal separator, whatever the
    // locale; `defVal` for text that is no such number (thousands separators included). A
    // number beyond the range of a double (too large, or too small to tell from zero) is put on
    // record in the debug log as an exception report and gives `defVal` as well.
    static double IntlStrToFloat(const String& value, double defVal);
};
