#!/usr/bin/env bash
# The main job: builds what the demo runs (release, in build-demo/), lays out a demo installation
# under demo/ (the loader, a stand-in for the core application, the product name and an outdated
# signed component), serves a newer signed component from a local update server on a free port,
# runs the loader in the installation, on screen when there is a display and offscreen
# otherwise, and prints the loader's debug log and what the component saw. A second run offers
# a component changed after signing, a third another program the publisher signed; the loader
# refuses both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh demo

# Only the demo's programs, without tests (no GoogleTest needed).
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKOLVA_SANITIZE=OFF >/dev/null
cmake --build build-demo --target kolva_exe loader_core updater_component kolva_test_httpd \
    kolva-reg kolva-sign

demo="$PWD/demo"
bin="$PWD/build-demo"
rm -rf "$demo"
mkdir -p "$demo/EXE" "$demo/data/database" "$demo/data/layout/Special" "$demo/registry" \
    "$demo/ca" "$demo/server/software/vantu"
cp "$bin/src/loader/Kolva.exe" "$demo/EXE/"
cp "$bin/tests/support/KolvaCore.exe" "$demo/EXE/"
printf 'Kolva Demo\r\n' >"$demo/data/layout/Special/logo.txt"
# The demo keeps its registry to itself.
export KOLVA_REGISTRY_DIR="$demo/registry"
setting() {
    "$bin/tools/kolva-reg/kolva-reg" add 'HKLM\SOFTWARE\tamsolve\kolva' /v "$1" /t REG_SZ \
        /d "$2" /f >/dev/null
}

# The maker's certificates: a throwaway root that the installation trusts, and the code-signing
# certificate of the publisher "tamsolve" that it issued.
scripts/throwaway-ca.sh "$demo/ca" "Kolva Demo Root"
setting ComponentTrustAnchors "$demo/ca/root.pem"

# A component version: the stand-in program with its version text appended, signed by the
# publisher. The stand-in writes its arguments and the registry values it saw to vantu-runs.txt.
# Its version resource (given by kolva-versionres when it is built) names it as the component the
# loader asks for: OriginalFilename vantu2011.exe, ProductName Vantu, file version 1.0.0.0.
sign() { # FILE
    "$bin/tools/kolva-sign/kolva-sign" sign --key "$demo/ca/tamsolve.key" \
        --cert "$demo/ca/tamsolve.pem" "$1" >/dev/null
}
component() { # VERSION TARGET
    { cat "$bin/tests/support/component-standin"; printf '\nVantu versie %s\n' "$1"; } >"$2"
    chmod 755 "$2"
    sign "$2"
}
component "2011.1" "$demo/EXE/vantu2011.exe"
component "2011.2 (nieuw)" "$demo/server/software/vantu/vantu2011.exe"
printf '1\r\n' >"$demo/server/software/versie.txt"
printf '2011\r\n' >"$demo/server/software/vantu/versie.txt"

# The local update server on 127.0.0.1, serving the files under demo/server on a port that the
# system picks free; the server prints its address when it listens.
server=
serve() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    : >"$demo/server.address"
    "$bin/tests/support/kolva_test_httpd" --port 0 --answer 404 --root "$demo/server" \
        >"$demo/server.address" &
    server=$!
    for _ in $(seq 100); do
        [ -s "$demo/server.address" ] && break
        kill -0 "$server" 2>/dev/null || { echo "the update server did not start" >&2; exit 1; }
        sleep 0.1
    done
    read -r address <"$demo/server.address"
    setting UpdateServer "$address"
    echo "== The update server listens on $address"
}
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
serve

run_loader() {
    rm -f "$demo/EXE/KolvaCore.started"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "== The loader starts on screen"
    else
        echo "== No display: the loader runs offscreen"
    fi
    (cd "$demo/EXE" && ./Kolva.exe) \
        2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR' >&2)
    # The loader does not wait for the core; give the stand-in a moment to leave its note.
    for _ in $(seq 50); do
        [ -s "$demo/EXE/KolvaCore.started" ] && break
        sleep 0.1
    done
}
show() {
    echo "== $demo/EXE/Kolva.log"
    iconv -f WINDOWS-1252 -t UTF-8 "$demo/EXE/Kolva.log" | tr -d '\r'
    echo "== $demo/EXE/vantu-runs.txt (program|arguments|registry values)"
    cat "$demo/EXE/vantu-runs.txt" 2>/dev/null || echo "(the component did not run)"
    echo "== The installed component"
    grep -a -o 'Vantu versie [^[:cntrl:]]*' "$demo/EXE/vantu2011.exe" | head -1
    "$bin/tools/kolva-sign/kolva-sign" verify --anchors "$demo/ca/root.pem" \
        "$demo/EXE/vantu2011.exe" || true
}

echo "#### 1. The server offers a newer signed component"
run_loader
show

echo
echo "#### 2. The server offers a component changed after signing"
component "2011.3" "$demo/server/software/vantu/vantu2011.exe"
LC_ALL=C sed -i 's/Vantu versie 2011.3/Vantu versie 2011.X/' "$demo/server/software/vantu/vantu2011.exe"
serve
rm -f "$demo/EXE/Kolva.log" "$demo/EXE/vantu-runs.txt"
run_loader
show

echo
echo "#### 3. The server offers another program the publisher signed (kolva-sign) as the component"
cp "$bin/tools/kolva-sign/kolva-sign" "$demo/server/software/vantu/vantu2011.exe"
sign "$demo/server/software/vantu/vantu2011.exe"
serve
rm -f "$demo/EXE/Kolva.log" "$demo/EXE/vantu-runs.txt"
run_loader
show
