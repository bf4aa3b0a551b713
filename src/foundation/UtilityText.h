#pragma once
// Cutting, hashing and searching text, and compact identifiers.

#include "platform/rtl/String.h"

struct TUtilityText {
    // Takes the first field off a delimited text: returns what stands before the first `delimiter`
    // (exact case) and removes it and the delimiter from `str`. Without the delimiter in it (an
    // empty one never is) it returns all of `str` and empties it.
    static String EatStr(String& str, const String& delimiter);
    // A 32-bit hash: for each UTF-16 code unit, rotate left by 2 bits and exclusive-or the unit
    // in. "abc" gives 2043, an empty text 0.
    static int HashOf(const String& key);
    // The 0-based index of the first occurrence of the zero-terminated `subStr` in the first
    // `bufSize` characters of `buf` (Boyer-Moore-Horspool); -1 when there is none, 0 for an
    // empty pattern. With `wholeWordOnly` a match counts only when no letter stands right
    // before or after it. Uses 256 KiB of the calling thread's stack.
    static int BMFind(const char16_t* subStr, const char16_t* buf, int bufSize, bool wholeWordOnly);
    // A new random GUID as 32 upper-case hexadecimal digits, without braces or hyphens.
    static String createGuidId();
};

namespace foundation::detail {
// The 1-based position of `subStr` in `s`, 0 when absent or when `subStr` is empty; with
// `ignoreCase` the ASCII letters compare without regard to case.
int PosIgnoreCase(const String& subStr, const String& s, bool ignoreCase);
// `s` with every occurrence of `find` (ASCII letter case ignored) replaced by `replacement`,
// left to right without rescanning what was inserted; an empty `find` changes nothing.
String ReplaceAll(const String& s, const String& find, const String& replacement);
} // namespace foundation::detail
