#!/usr/bin/env bash
# Builds the benchmarks in a separate Release tree without sanitizers, runs each, then the
# whole-process timings (sign_verify.sh, component_check.sh), and prints the ratios to their
# references and the peaks of memory. Extra arguments go to every benchmark program, e.g.
#   bench/run.sh --benchmark_filter=xml/read
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
jobs=${KOLVA_BENCH_JOBS:-2}
repetitions=${KOLVA_BENCH_REPETITIONS:-5}

"$root/scripts/bootstrap.sh" bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_SANITIZE=OFF -DKOLVA_BENCHMARKS=ON >/dev/null
ninja -C "$build" -j"$jobs" kolva_benchmarks

export QT_QPA_PLATFORM=offscreen
results="$build/bench-results"
mkdir -p "$results"
for name in debuglog xml objectxml bmfind registry loader; do
    echo "== bench_$name"
    "$build/bench/bench_$name" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=false "$@" | tee "$results/$name.txt"
done

for script in sign_verify component_check; do
    echo "== $script.sh"
    "$root/bench/$script.sh" | tee "$results/$script.txt"
done

echo
echo "== ratios (time of subject / time of reference, fastest of $repetitions repetitions; of"
echo "   ${KOLVA_BENCH_RUNS:-7} runs for the whole-process timings) and peaks of resident memory"
cat "$results"/{debuglog,xml,objectxml,bmfind,registry,loader,sign_verify,component_check}.txt |
    grep -E '^(RATIO|PEAK)' | sed 's/^RATIO //'
