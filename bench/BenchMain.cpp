/*
 * Gathers pairs of benchmark names, runs the registered benchmarks and prints a ratio line for
 * each pair of which both sides were measured. Compare has to be called before Main, which reads
 * the list once the runs are over. In between, the reporter sees the results as they come in and
 * stores the lowest times under the reported name. A name given to Compare must equal that
 * reported name, with suffixes such as "/iterations:10/manual_time", or its pair is silently left
 * out. A missed goal changes the printed verdict but not the exit status.
 */
#include "BenchMain.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace kolva::bench {

namespace {

struct Comparison {
    std::string subject;
    std::string reference;
    double maxRatio;
    std::string goal;
    Clock clock;
};

std::vector<Comparison>& comparisons() {
    static std::vector<Comparison> list;
    return list;
}

struct Fastest {
    double cpu = 0;
    double real = 0;
};

// Passes every run on to the console and keeps the fastest iteration time of each benchmark.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                // A run with an error leaves no time behind, but it makes Main return 1.
                failed = true;
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            // The multiplier is the number of units in a second, so both times become seconds: 5
            // ms / 1000 = 0.005. Without this, benchmarks that report in different units could not
            // be divided.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double cpu = run.GetAdjustedCPUTime() / unit;
            const double real = run.GetAdjustedRealTime() / unit;
            auto [at, added] = fastest.try_emplace(run.benchmark_name(), Fastest{cpu, real});
            if (!added) {
                // The two minima are kept apart and may come from different repetitions.
                at->second.cpu = std::min(at->second.cpu, cpu);
                at->second.real = std::min(at->second.real, real);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Fastest> fastest;
    bool failed = false;
};

} // namespace

void Compare(const std::string& subject, const std::string& reference, double maxRatio,
             const std::string& goal, Clock clock) {
    comparisons().push_back({subject, reference, maxRatio, goal, clock});
}

int Main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-44s %-28s %8s  %s\n", "subject", "reference", "ratio", "goal");
    for (const Comparison& c : comparisons()) {
        const auto subject = reporter.fastest.find(c.subject);
        const auto reference = reporter.fastest.find(c.reference);
        if (subject == reporter.fastest.end() || reference == reporter.fastest.end())
            continue; // filtered out of this run
        const bool real = c.clock == Clock::Real;
        const double ratio = (real ? subject->second.real : subject->second.cpu) /
                             (real ? reference->second.real : reference->second.cpu);
        std::string verdict = c.goal;
        // A maximum of 0 means no goal and adds no verdict. A ratio equal to the maximum still
        // counts as met.
        if (c.maxRatio > 0)
            verdict += ratio <= c.maxRatio ? "  met" : "  MISSED";
        std::printf("RATIO %-38s %-28s %8.3f  %s\n", c.subject.c_str(), c.reference.c_str(), ratio,
                    verdict.c_str());
    }
    std::fflush(stdout);
    return reporter.failed ? 1 : 0;
}

} // namespace kolva::bench
