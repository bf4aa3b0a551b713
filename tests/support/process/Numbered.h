#pragma once
// The bulk output of the console writer: numbered lines, cut to an exact number of bytes.

#include <string>

namespace kolva::test {

inline std::string NumberedLines(long count) {
    std::string bytes;
    for (long line = 0; long(bytes.size()) < count; ++line)
        bytes += std::to_string(line) + " the quick brown fox jumps over the lazy dog\n";
    bytes.resize(size_t(count));
    return bytes;
}

} // namespace kolva::test
