#!/usr/bin/env bash
# Builds the benchmarks in a separate Release tree without sanitizers, runs each and prints the
# ratios to their references. Extra arguments go to every benchmark program, e.g.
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

echo
echo "== ratios (time of subject / time of reference, fastest of $repetitions repetitions)"
cat "$results"/{debuglog,xml,objectxml,bmfind,registry,loader}.txt | grep '^RATIO' | cut -c7-
