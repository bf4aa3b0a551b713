#!/usr/bin/env bash
# The main job: builds everything, lays out a demo installation under demo/ (the loader, a
# stand-in for the core application and the product name), runs the loader in it, on screen
# when there is a display and offscreen otherwise, and prints the loader's debug log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

demo="$PWD/demo"
rm -rf "$demo"
mkdir -p "$demo/EXE" "$demo/data/database" "$demo/data/layout/Special" "$demo/registry"
cp build/src/loader/Kolva.exe "$demo/EXE/"
cp build/tests/support/KolvaCore.exe "$demo/EXE/"
printf 'Kolva Demo\r\n' >"$demo/data/layout/Special/logo.txt"
# The demo keeps its registry to itself.
export KOLVA_REGISTRY_DIR="$demo/registry"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== The loader starts on screen"
else
    echo "== No display: the loader runs offscreen"
fi
# The connectivity test and the component check are not in this version yet: switched off.
(cd "$demo/EXE" && ./Kolva.exe /noconnectiontest /noupdate) \
    2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR' >&2)

# The loader does not wait for the core; give the stand-in a moment to leave its note.
for _ in $(seq 50); do
    [ -s "$demo/EXE/KolvaCore.started" ] && break
    sleep 0.1
done
echo
echo "== $demo/EXE/Kolva.log"
iconv -f WINDOWS-1252 -t UTF-8 "$demo/EXE/Kolva.log" | tr -d '\r'
