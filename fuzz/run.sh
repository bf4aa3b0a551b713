#!/bin/sh
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# replays every kept regression input, then fuzzes each target for a bounded time on a fresh
# corpus copied from its seeds.
#
#     fuzz/run.sh [seconds] [target...]     (default 60 seconds each, every target)
#
# The build goes to build-fuzz/ (KOLVA_FUZZ_BUILD overrides). Needs clang with its libFuzzer
# runtime (Debian: clang, libclang-rt-14-dev). Exits non-zero when any target breaks a property,
# crashes, trips a sanitizer or leaks; the input that did it is left in
# build-fuzz/fuzz-findings/<target>/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOLVA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"xml format command_line capture_lines email html reg_import log_wrap"}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKOLVA_SANITIZE=ON -DKOLVA_FUZZ=ON >/dev/null
programs=
for target in $targets; do programs="$programs fuzz_$target"; done
# shellcheck disable=SC2086
ninja -C "$build" -j"${KOLVA_FUZZ_JOBS:-2}" $programs

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp

failed=
for target in $targets; do
    program=$build/fuzz/fuzz_$target
    findings=$build/fuzz-findings/$target
    corpus=$build/fuzz-corpus/$target
    rm -rf "$corpus"
    mkdir -p "$corpus" "$findings"
    cp "$root/fuzz/$target/seeds/"* "$corpus/"
    options="-timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=8192 -artifact_prefix=$findings/"

    if [ -d "$root/fuzz/$target/regressions" ] && [ -n "$(ls -A "$root/fuzz/$target/regressions")" ]; then
        echo "== $target: regressions"
        # shellcheck disable=SC2086
        if ! (cd "$build" && "$program" $options "$root/fuzz/$target/regressions/"* >"$findings/regressions.log" 2>&1); then
            tail -n 40 "$findings/regressions.log"
            failed="$failed $target"
            continue
        fi
    fi

    echo "== $target: ${seconds} s"
    # shellcheck disable=SC2086
    if (cd "$build" && "$program" $options -max_total_time="$seconds" -print_final_stats=1 \
            "$corpus" >"$findings/fuzz.log" 2>&1); then
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$findings/fuzz.log" | tr '\n' ' '
        echo
    else
        tail -n 60 "$findings/fuzz.log"
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed (inputs in $build/fuzz-findings/)" >&2
    exit 1
fi
echo "fuzzing: all targets clean"
