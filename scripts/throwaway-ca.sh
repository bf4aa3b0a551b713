#!/usr/bin/env bash
# scripts/throwaway-ca.sh DIR [ROOT-NAME]: makes, with the openssl tool, a throwaway root
# (DIR/root.pem, root.key) and the code-signing certificate of the publisher "tamsolve" that it
# issued (DIR/tamsolve.pem, tamsolve.key), valid for two days. Used by the demo and the timings.
set -euo pipefail
dir=$1
root_name=${2:-Kolva Throwaway Root}
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 2 \
    -subj "/CN=$root_name" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout tamsolve.key -out tamsolve.csr \
    -subj "/CN=tamsolve" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >leaf.ext
openssl x509 -req -in tamsolve.csr -CA root.pem -CAkey root.key -set_serial 2 -days 2 \
    -extfile leaf.ext -out tamsolve.pem 2>/dev/null
