#pragma once
// What the fuzz targets share: a check that stops the run with a readable reason, so that
// libFuzzer keeps the input that broke a property and not only the inputs that crash.

#include "platform/rtl/String.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Prints `what` and the two texts that should have been equal, then aborts.
[[noreturn]] inline void Fail(const char* what, const String& expected = String(),
                              const String& actual = String()) {
    std::fprintf(stderr, "property broken: %s\n", what);
    if (!expected.isEmpty() || !actual.isEmpty())
        std::fprintf(stderr, "  expected: %s\n  actual:   %s\n", qPrintable(expected),
                     qPrintable(actual));
    std::abort();
}

inline void Check(bool condition, const char* what) {
    if (!condition)
        Fail(what);
}

inline void CheckEqual(const String& expected, const String& actual, const char* what) {
    if (expected != actual)
        Fail(what, expected, actual);
}

} // namespace fuzz
