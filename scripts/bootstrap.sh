#!/usr/bin/env bash
# Installs the Debian 12 packages that a job needs (as root or through sudo):
#
#     scripts/bootstrap.sh demo      the release programs of the demo
#     scripts/bootstrap.sh package   those, the Debian packaging tools and Doxygen (the API reference)
#     scripts/bootstrap.sh test      everything the tests, the sanitizers and the fuzzing need
#     scripts/bootstrap.sh bench     the tests' packages and the benchmarks' peers
set -euo pipefail

job=${1:?usage: scripts/bootstrap.sh demo|package|test|bench}
packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libcurl4-openssl-dev libsqlite3-dev unixodbc-dev libssl-dev libxss-dev
    libxcb1-dev fonts-liberation openssl
)
case "$job" in
demo) ;;
package) packages+=(dpkg-dev file lintian doxygen) ;;
test | bench)
    packages+=(
        libgtest-dev libgmock-dev libsqliteodbc odbc-postgresql postgresql osslsigncode xvfb
        clang libclang-rt-14-dev clang-format-14 ca-certificates
    )
    [ "$job" = test ] || packages+=(libbenchmark-dev libtinyxml2-dev libpugixml-dev libcereal-dev)
    ;;
*)
    echo "scripts/bootstrap.sh: unknown job $job (demo, package, test or bench)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
