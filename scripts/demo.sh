#!/usr/bin/env bash
# The main job: builds what the demo runs (release, in build-demo/), lays out a demo installation
# under demo/ (the loader, a stand-in for the core application, the product name and an outdated
# signed component), serves a newer signed component from a local update server on a free port,
# runs the loader in the installation, on screen when there is a display and offscreen
# otherwise, and prints the loader's debug log and what the component saw. A second run offers
# a component changed after signing, a third another program the publisher signed; the loader
# refuses both. The components carry time-stamps of a local time-stamping authority (openssl
# ts); a fourth run offers one signed with a certificate that expired since, which its
# time-stamp keeps valid.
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

# Starts kolva_test_httpd on a port the system picks free with the given options; sets
# `started` to its process and `address` to the address it prints when it listens.
listen() { # ADDRESS-FILE OPTION...
    local file=$1
    shift
    : >"$file"
    "$bin/tests/support/kolva_test_httpd" --port 0 "$@" >"$file" &
    started=$!
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        kill -0 "$started" 2>/dev/null || { echo "a local server did not start" >&2; exit 1; }
        sleep 0.1
    done
    read -r address <"$file"
}
server=
tsa_server=
trap 'for p in $server $tsa_server; do kill "$p" 2>/dev/null || true; done' EXIT

# A time-stamping authority with a root of its own, made with the openssl tool: its certificate
# carries the critical extended key usage timeStamping, and `openssl ts -reply` answers each
# query that kolva_test_httpd receives on /tsa. The installation trusts that root for time-stamps.
tsa="$demo/tsa"
mkdir -p "$tsa"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tsa/root.key" -out "$tsa/root.pem" -days 2 \
    -subj "/CN=Kolva Demo TSA Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$tsa/tsa.key" -out "$tsa/tsa.csr" \
    -subj "/CN=Kolva Demo TSA" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=critical,timeStamping" >"$tsa/tsa.ext"
openssl x509 -req -in "$tsa/tsa.csr" -CA "$tsa/root.pem" -CAkey "$tsa/root.key" -set_serial 1 \
    -days 2 -extfile "$tsa/tsa.ext" -out "$tsa/tsa.pem" 2>/dev/null
printf '%s\n' "[ tsa ]" "default_tsa = demo" "[ demo ]" "serial = $tsa/serial" \
    "signer_cert = $tsa/tsa.pem" "signer_key = $tsa/tsa.key" "signer_digest = sha256" \
    "default_policy = 1.2.3.4.1" "digests = sha256, sha384, sha512" "accuracy = secs:1" \
    "ess_cert_id_alg = sha256" >"$tsa/tsa.cnf"
echo 01 >"$tsa/serial"
printf '%s\n' '#!/bin/sh' \
    "exec openssl ts -reply -config '$tsa/tsa.cnf' -queryfile \"\$1\" 2>/dev/null" >"$tsa/reply.sh"
chmod 755 "$tsa/reply.sh"
listen "$tsa/address" --answer 404 --post /tsa "$tsa/reply.sh"
tsa_server=$started
tsa_url="$address/tsa"
setting ComponentTimestampAnchors "$tsa/root.pem"
echo "== The time-stamping authority listens on $tsa_url"

# A component version: the stand-in program with its version text appended, signed by the
# publisher (or the certificate CERT.pem with the key CERT.key) and time-stamped. The stand-in
# writes its arguments and the registry values it saw to vantu-runs.txt. Its version resource
# (given by kolva-versionres when it is built) names it as the component the loader asks for:
# OriginalFilename vantu2011.exe, ProductName Vantu, file version 1.0.0.0.
sign() { # FILE [CERT]
    local cert=${2:-$demo/ca/tamsolve}
    "$bin/tools/kolva-sign/kolva-sign" sign --key "$cert.key" --cert "$cert.pem" \
        --timestamp "$tsa_url" "$1" >/dev/null
}
component() { # VERSION TARGET [CERT]
    { cat "$bin/tests/support/component-standin"; printf '\nVantu versie %s\n' "$1"; } >"$2"
    chmod 755 "$2"
    sign "$2" "${3:-}"
}
component "2011.1" "$demo/EXE/vantu2011.exe"
component "2011.2 (nieuw)" "$demo/server/software/vantu/vantu2011.exe"
printf '1\r\n' >"$demo/server/software/versie.txt"
printf '2011\r\n' >"$demo/server/software/vantu/versie.txt"

# The local update server on 127.0.0.1, serving the files under demo/server on a port that the
# system picks free; the server prints its address when it listens.
serve() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    listen "$demo/server.address" --answer 404 --root "$demo/server"
    server=$started
    setting UpdateServer "$address"
    echo "== The update server listens on $address"
}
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

echo
echo "#### 4. The server offers a release whose certificate has expired since it was signed"
# A publisher certificate that ends 15 seconds from now, made with `openssl ca`, which sets the
# end to the second. The release is signed and time-stamped while it is valid; a copy signed
# without time-stamp shows what the expiry does to a signature without one.
printf '%s\n' "[ ca ]" "default_ca = demo" "[ demo ]" "database = $demo/ca/index.txt" \
    "new_certs_dir = $demo/ca" "serial = $demo/ca/serial" "certificate = $demo/ca/root.pem" \
    "private_key = $demo/ca/root.key" "default_md = sha256" "policy = any" "unique_subject = no" \
    "[ any ]" "commonName = supplied" "[ leaf ]" "basicConstraints = CA:FALSE" \
    "keyUsage = critical,digitalSignature" "extendedKeyUsage = codeSigning" >"$demo/ca/ca.cnf"
: >"$demo/ca/index.txt"
echo 10 >"$demo/ca/serial"
openssl req -newkey rsa:2048 -nodes -keyout "$demo/ca/short.key" -out "$demo/ca/short.csr" \
    -subj "/CN=tamsolve" 2>/dev/null
openssl ca -batch -notext -config "$demo/ca/ca.cnf" -extensions leaf -in "$demo/ca/short.csr" \
    -out "$demo/ca/short.pem" -startdate "$(date -u -d '-1 minute' +%y%m%d%H%M%SZ)" \
    -enddate "$(date -u -d '+15 seconds' +%y%m%d%H%M%SZ)" 2>/dev/null
component "2011.4 (certificaat inmiddels verlopen)" "$demo/server/software/vantu/vantu2011.exe" \
    "$demo/ca/short"
{ cat "$bin/tests/support/component-standin"; printf '\nVantu versie 2011.4\n'; } \
    >"$demo/ca/without-timestamp.exe"
"$bin/tools/kolva-sign/kolva-sign" sign --key "$demo/ca/short.key" --cert "$demo/ca/short.pem" \
    "$demo/ca/without-timestamp.exe" >/dev/null
while openssl x509 -checkend 0 -noout -in "$demo/ca/short.pem" >/dev/null; do sleep 1; done
echo "== The publisher's certificate has expired: $(openssl x509 -enddate -noout -in "$demo/ca/short.pem")"
echo "== The same release signed without time-stamp"
"$bin/tools/kolva-sign/kolva-sign" verify --anchors "$demo/ca/root.pem" \
    "$demo/ca/without-timestamp.exe" || true
serve
rm -f "$demo/EXE/Kolva.log" "$demo/EXE/vantu-runs.txt"
run_loader
show
