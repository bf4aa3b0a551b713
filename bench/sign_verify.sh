#!/usr/bin/env bash
# `kolva-sign verify` of a signed file of KOLVA_BENCH_MB (50) MB against `openssl dgst -sha256`
# of the same file: the fastest wall time of KOLVA_BENCH_RUNS (7) runs of each, their ratio, and
# the peak resident memory of each. Builds kolva-sign in the Release tree of bench/run.sh, or
# measures the one KOLVA_BENCH_SIGN names (e.g. an older build, for a before-and-after).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
megabytes=${KOLVA_BENCH_MB:-50}
runs=${KOLVA_BENCH_RUNS:-7}
source "$root/bench/timing.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_SANITIZE=OFF >/dev/null
ninja -C "$build" -j"${KOLVA_BENCH_JOBS:-2}" kolva-sign >/dev/null
sign=${KOLVA_BENCH_SIGN:-$build/tools/kolva-sign/kolva-sign}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
throwaway_ca "$work/ca"
head -c "$((megabytes * 1024 * 1024))" /dev/urandom >"$work/component"
"$sign" sign --key "$work/ca/tamsolve.key" --cert "$work/ca/tamsolve.pem" "$work/component" >/dev/null
verify=("$sign" verify --anchors "$work/ca/root.pem" --publisher tamsolve "$work/component")
"${verify[@]}" >/dev/null # a valid signature, or the timing means nothing
digest=(openssl dgst -sha256 "$work/component")

"${verify[@]}" >/dev/null; "${digest[@]}" >/dev/null # both from the page cache
subject=$(fastest "$runs" "${verify[@]}")
reference=$(fastest "$runs" "${digest[@]}")
subjectPeak=$(peak "${verify[@]}")
referencePeak=$(peak "${digest[@]}")
r=$(ratio "$subject" "$reference")
peakMiB=$(awk -v k="$subjectPeak" 'BEGIN { printf "%.1f\n", k / 1024 }')
echo "kolva-sign verify, $megabytes MB: ${subject}s, peak ${subjectPeak} KiB"
echo "openssl dgst -sha256, $megabytes MB: ${reference}s, peak ${referencePeak} KiB"
echo "RATIO sign-verify/${megabytes}MB  openssl-dgst  $r  $(verdict "$r" 1.10) (<= 1.10)"
echo "PEAK sign-verify/${megabytes}MB  $peakMiB MiB  $(verdict "$peakMiB" 16) (<= 16 MiB)"
