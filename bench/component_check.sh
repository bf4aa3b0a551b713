#!/usr/bin/env bash
# The component check of an installation whose component is outdated, against a loopback update
# server offering a signed component of KOLVA_BENCH_MB (50) MB: the size check (HEAD), the
# download, the signature check and the install, as the program vantu-check runs them. Against
# `curl` fetching the same file to disk plus `openssl dgst -sha256` of it. Prints the fastest wall
# time of KOLVA_BENCH_RUNS (7) runs of each, their ratio and the peak resident memory of the
# check. Builds what it needs in the Release tree of bench/run.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
megabytes=${KOLVA_BENCH_MB:-50}
runs=${KOLVA_BENCH_RUNS:-7}
port=${KOLVA_BENCH_PORT:-18181}
source "$root/bench/timing.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVA_SANITIZE=OFF >/dev/null
ninja -C "$build" -j"${KOLVA_BENCH_JOBS:-2}" kolva-sign kolva-reg kolva_test_httpd \
    updater_check updater_component >/dev/null
sign="$build/tools/kolva-sign/kolva-sign"
check=${KOLVA_BENCH_CHECK:-$build/tests/support/vantu-check}

work=$(mktemp -d)
server=
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/ca" "$work/registry" "$work/install" "$work/server/software/vantu" "$work/curl"
export KOLVA_REGISTRY_DIR="$work/registry"
setting() {
    "$build/tools/kolva-reg/kolva-reg" add 'HKLM\SOFTWARE\tamsolve\kolva' /v "$1" /t REG_SZ \
        /d "$2" /f >/dev/null
}

throwaway_ca "$work/ca"
setting ComponentTrustAnchors "$work/ca/root.pem"
sign_file() { # FILE
    "$sign" sign --key "$work/ca/tamsolve.key" --cert "$work/ca/tamsolve.pem" "$1" >/dev/null
}
# The offered component: the stand-in program, whose version resource names it vantu2011.exe of
# the product Vantu (the check installs nothing else), padded with random bytes to the size and
# signed. The check starts it after the install; it records the start and ends.
offered="$work/server/software/vantu/vantu2011.exe"
{
    cat "$build/tests/support/component-standin"
    head -c "$((megabytes * 1024 * 1024))" /dev/urandom
} >"$offered"
sign_file "$offered"
# The outdated one: random bytes, signed; without a version resource there is nothing to compare.
head -c 4096 /dev/urandom >"$work/outdated.exe"
sign_file "$work/outdated.exe"
printf '2011\r\n' >"$work/server/software/vantu/versie.txt"

"$build/tests/support/kolva_test_httpd" --port "$port" --answer 404 --root "$work/server" \
    >/dev/null &
server=$!
# The server listens before it has read the files it serves: wait until it offers the component.
for _ in $(seq 300); do
    curl -sfI "http://127.0.0.1:$port/software/vantu/vantu2011.exe" >/dev/null && break
    sleep 0.1
done
setting UpdateServer "http://127.0.0.1:$port"

outdated_install() {
    rm -rf "$work/install" "$work/curl/vantu2011.exe" && mkdir "$work/install"
    cp "$work/outdated.exe" "$work/install/vantu2011.exe"
}
current_install() {
    rm -rf "$work/install" && mkdir "$work/install"
    cp "$offered" "$work/install/vantu2011.exe"
}
# One check of the outdated installation; fails unless the offered component was installed.
run_check() {
    "$check" "$work/install" /NOADMIN >"$work/check.out"
    cmp -s "$offered" "$work/install/vantu2011.exe" || {
        echo "the component was not installed:" >&2
        cat "$work/check.out" "$work/install/vantu-check.log" >&2 2>/dev/null || true
        return 1
    }
}
fetch_and_hash() {
    curl -sf -o "$work/curl/vantu2011.exe" "http://127.0.0.1:$port/software/vantu/vantu2011.exe"
    openssl dgst -sha256 "$work/curl/vantu2011.exe"
}

outdated_install && run_check && fetch_and_hash >/dev/null # warm the caches and the programs
before=outdated_install
subject=$(fastest "$runs" run_check)
reference=$(fastest "$runs" fetch_and_hash)
# The same check of an installation that is already current: the process, the size check, the
# bookkeeping in the registry and the start of the component, without download, signature check
# and install.
before=current_install
current=$(fastest "$runs" "$check" "$work/install" /NOADMIN)
current_install
currentPeak=$(peak "$check" "$work/install" /NOADMIN)
outdated_install
subjectPeak=$(peak "$check" "$work/install" /NOADMIN)
cmp -s "$offered" "$work/install/vantu2011.exe"
r=$(ratio "$subject" "$reference")
transfer=$(awk -v a="$subject" -v b="$current" 'BEGIN { printf "%.4f\n", a - b }')
rTransfer=$(ratio "$transfer" "$reference")
mib() { awk -v k="$1" 'BEGIN { printf "%.1f\n", k / 1024 }'; }
echo "component check, $megabytes MB: ${subject}s, peak $(mib "$subjectPeak") MiB"
echo "component check of a current installation: ${current}s, peak $(mib "$currentPeak") MiB"
echo "curl + openssl dgst -sha256, $megabytes MB: ${reference}s"
echo "RATIO component-check/${megabytes}MB  curl+dgst  $r  $(verdict "$r" 1.20) (<= 1.20)"
echo "RATIO component-check/${megabytes}MB minus the check of a current installation  curl+dgst  $rTransfer  $(verdict "$rTransfer" 1.20) (<= 1.20)"
echo "PEAK component-check/${megabytes}MB  $(mib "$subjectPeak") MiB  $(verdict "$(mib "$subjectPeak")" 20) (<= 20 MiB)"
echo "PEAK growth over the current installation's check  $(mib $((subjectPeak - currentPeak))) MiB"
