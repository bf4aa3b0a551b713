#pragma once
// The shared main of the benchmark programs: runs the registered benchmarks and then prints, for
// each comparison, the time of the subject divided by the time of its reference in the same run.

#include <benchmark/benchmark.h>
#include <string>

namespace kolva::bench {

// Which clock a comparison reads: the thread's CPU time (steadier on a shared machine) or the
// wall clock (for work done in child processes).
enum class Clock { Cpu, Real };

// Prints time(subject) / time(reference) after the run, both per iteration and the fastest of
// the repetitions. `maxRatio` above zero is the goal the ratio must not exceed; `goal` words it.
void Compare(const std::string& subject, const std::string& reference, double maxRatio = 0,
             const std::string& goal = {}, Clock clock = Clock::Cpu);

// Runs every registered benchmark with the command-line options of Google Benchmark, then the
// comparisons. Returns 0, or 1 when a benchmark reported an error.
int Main(int argc, char** argv);

} // namespace kolva::bench
