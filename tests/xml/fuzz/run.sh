#!/bin/sh
# Fuzzes the XML node reader and the mapper's reading with libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer, for a bounded time.
#
#     tests/xml/fuzz/run.sh [seconds]      (default 60; the build goes to build-fuzz/)
#
# Needs clang with its libFuzzer runtime (Debian: clang, libclang-rt-dev). Exits non-zero when
# the fuzzer finds a crash, a sanitizer report or a leak; the input is left in the build folder.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${KOLVA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKOLVA_SANITIZE=ON -DKOLVA_FUZZ=ON >/dev/null
ninja -C "$build" fuzz_xnode

corpus=$build/fuzz-corpus/xnode
mkdir -p "$corpus"
cp "$root"/tests/xml/fuzz/seeds/* "$corpus"/
cd "$build"
exec "$build/tests/xml/fuzz_xnode" -max_total_time="$seconds" -max_len=8192 -timeout=20 \
    -rss_limit_mb=4096 "$corpus"
