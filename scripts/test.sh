#!/usr/bin/env bash
# Builds everything and runs every test, headless; then replays the fuzz targets' kept findings
# and fuzzes each target briefly (KOLVA_FUZZ_SECONDS each, default 5) in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
fuzz/run.sh "${KOLVA_FUZZ_SECONDS:-5}"
