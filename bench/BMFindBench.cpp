// BMFind on 16 MiB of text against std::boyer_moore_horspool_searcher and memmem, all three
// searching the same UTF-16 buffer for a pattern that stands only at its end.

#include "BenchMain.h"
#include "foundation/UtilityText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Counted in char16_t units, not bytes: 16 MiB / 2 = 8,388,608. The searches below get this as
// their length, and the byte counts for memmem and the throughput multiply it by 2 again.
constexpr int kUnits = 16 * 1024 * 1024 / 2; // 16 MiB of UTF-16
const std::u16string kPattern = u"Hypotheekofferte";

// Dutch-looking words in random order, the pattern appended at the very end.
const std::vector<char16_t>& haystack() {
    static const std::vector<char16_t> text = [] {
        // Each word ends in a blank and the pattern has none, so the pattern cannot turn up among
        // them. "Hypotheek " does share its first nine letters, which gives the searches near
        // misses.
        const std::u16string words[] = {u"de ",       u"het ",    u"hypotheek ", u"offerte ",
                                        u"rente ",    u"klant ",  u"adviseur ",  u"Hypotheek ",
                                        u"looptijd ", u"lening ", u"premie ",    u"verzekering "};
        std::vector<char16_t> out;
        out.reserve(kUnits + 1);
        // The seed is fixed and mt19937 is fully specified by the standard, so the text is the
        // same in each run.
        std::mt19937 random(12345);
        const std::size_t room = kUnits - kPattern.size();
        while (out.size() < room) {
            const std::u16string& word = words[random() % std::size(words)];
            // Cuts the last word to what is left, so the words end at exactly 8,388,608 - 16 =
            // 8,388,592 units and the pattern starts there.
            out.insert(out.end(), word.begin(),
                       word.begin() + std::ptrdiff_t(std::min(word.size(), room - out.size())));
        }
        out.insert(out.end(), kPattern.begin(), kPattern.end());
        // The terminating zero stands at index kUnits, outside the length given to the searches;
        // the reserve above has room for it.
        out.push_back(0);
        return out;
    }();
    return text;
}

void FindBMFind(benchmark::State& state) {
    const auto& text = haystack();
    for (auto _ : state) {
        const int at = TUtilityText::BMFind(kPattern.c_str(), text.data(), kUnits, false);
        benchmark::DoNotOptimize(at);
        if (at != kUnits - int(kPattern.size()))
            state.SkipWithError("wrong position");
    }
    state.SetBytesProcessed(state.iterations() * kUnits * 2);
}

void FindStdSearcher(benchmark::State& state) {
    const auto& text = haystack();
    for (auto _ : state) {
        // Built inside the loop, so that preparing the pattern is timed here too; BMFind is also
        // handed the bare pattern on each call.
        const std::boyer_moore_horspool_searcher searcher(kPattern.begin(), kPattern.end());
        const auto found = std::search(text.begin(), text.begin() + kUnits, searcher);
        benchmark::DoNotOptimize(found);
        if (found - text.begin() != kUnits - std::ptrdiff_t(kPattern.size()))
            state.SkipWithError("wrong position");
    }
    state.SetBytesProcessed(state.iterations() * kUnits * 2);
}

void FindMemmem(benchmark::State& state) {
    const auto& text = haystack();
    for (auto _ : state) {
        // memmem counts in bytes, hence both lengths times 2.
        const void* found = ::memmem(text.data(), kUnits * 2, kPattern.data(), kPattern.size() * 2);
        benchmark::DoNotOptimize(found);
        // Adding to a char16_t pointer steps in units, so nothing is doubled here.
        if (found != text.data() + kUnits - kPattern.size())
            state.SkipWithError("wrong position");
    }
    state.SetBytesProcessed(state.iterations() * kUnits * 2);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("bmfind/BMFind", FindBMFind);
    benchmark::RegisterBenchmark("bmfind/std::boyer_moore_horspool", FindStdSearcher);
    benchmark::RegisterBenchmark("bmfind/memmem", FindMemmem);
    // The ratio compares times, not speeds: 0.9 times the speed means 1 / 0.9 = 1.11 times the
    // time.
    kolva::bench::Compare("bmfind/BMFind", "bmfind/std::boyer_moore_horspool", 1 / 0.9,
                          "<= 1.11 (>= 0.9x the speed)");
    kolva::bench::Compare("bmfind/BMFind", "bmfind/memmem");
    return kolva::bench::Main(argc, argv);
}
