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

# A local update server on 127.0.0.1 that answers the connectivity test.
port=18080
build/tests/support/kolva_test_httpd --port "$port" --answer ok >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
build/tools/kolva-reg/kolva-reg add 'HKLM\SOFTWARE\tamsolve\kolva' /v UpdateServer /t REG_SZ \
    /d "http://127.0.0.1:$port" /f >/dev/null
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "== The loader starts on screen"
else
    echo "== No display: the loader runs offscreen"
fi
# The component check is not wired into the loader yet: switched off.
(cd "$demo/EXE" && ./Kolva.exe /noupdate) \
    2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR' >&2)

# The loader does not wait for the core; give the stand-in a moment to leave its note.
for _ in $(seq 50); do
    [ -s "$demo/EXE/KolvaCore.started" ] && break
    sleep 0.1
done
echo
echo "== $demo/EXE/Kolva.log"
iconv -f WINDOWS-1252 -t UTF-8 "$demo/EXE/Kolva.log" | tr -d '\r'
