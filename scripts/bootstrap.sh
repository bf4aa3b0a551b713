#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root or through sudo), then configures and
# builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libcurl4-openssl-dev libsqlite3-dev unixodbc-dev libsqliteodbc libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation libxss-dev libxcb1-dev
    odbc-postgresql postgresql osslsigncode xvfb openssl
    clang libclang-rt-14-dev libtinyxml2-dev libpugixml-dev libcereal-dev
)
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

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
cmake --build build
