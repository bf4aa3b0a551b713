#!/usr/bin/env bash
# Builds everything into build/ as a debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test case, headless; then installs that build into a
# temporary prefix and runs the installed programs (scripts/install-check.sh), and installs its
# development files into another and builds and runs examples/consumer against them
# (scripts/consumer-check.sh); then replays the fuzz targets' kept findings and fuzzes each
# target briefly (KOLVA_FUZZ_SECONDS each, default 5) in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVA_SANITIZE=ON -DBUILD_TESTING=ON
cmake --build build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
scripts/install-check.sh build
scripts/consumer-check.sh build
fuzz/run.sh "${KOLVA_FUZZ_SECONDS:-5}"
