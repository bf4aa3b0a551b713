#!/usr/bin/env bash
# Checks the installed package's component update end to end, as root on a test machine or in a
# chroot (systemd need not run). A throwaway certificate authority signs stand-ins of the
# component (shell scripts that note who ran them and how), a local update server on 127.0.0.1
# (python3 -m http.server) serves them, and the machine settings UpdateServer and
# ComponentTrustAnchors point at both. Then:
#   1. the update as root (what kolva-update.service runs) installs the newer component, keeps the
#      old one as vantu2011.exe.bak and runs the new one with /AUTO /INIT;
#   2. the same as the user nobody cannot run (status 3);
#   3. with a still newer component on the server, the loader of the user nobody, without a
#      display, downloads nothing, runs the installed component with /AUTO, starts the core and
#      logs no refused write;
#   4. the update as root installs that newer component, a second one finds it up to date;
#   5. with the server gone, the update ends with status 2.
# The machine's settings are put back and the stand-ins removed at the end.
#
#     sudo scripts/service-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

exe=/opt/kolva/EXE
loader=$exe/Kolva.exe
key='HKLM\SOFTWARE\tamsolve\kolva'
refused='niet schrijven|alleen-lezen|geweigerd|niet plaatsen|niet verwijderen|reservekopie'
fail() {
    echo "service-check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root"
for program in "$loader" /usr/bin/kolva-reg /usr/bin/kolva-sign; do
    [ -x "$program" ] || fail "$program is missing: install the package first"
done
for program in KolvaCore.exe vantu2011.exe vantu2006.exe; do
    [ ! -e "$exe/$program" ] || fail "$exe/$program is there: run this check on a test machine"
done
missing=()
for tool in python3 openssl; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The machine's own hives, no display. The machine's settings as they were are put back at the
# end with everything else.
unset DISPLAY WAYLAND_DISPLAY KOLVA_REGISTRY_DIR
declare -A saved
for name in UpdateServer ComponentTrustAnchors; do
    if line=$(kolva-reg query "$key" /v "$name" 2>/dev/null | grep -E "^ +$name +REG_SZ"); then
        saved[$name]=$(sed -E "s/^ +$name +REG_SZ +//" <<<"$line")
    fi
done
[ -e "$exe/Kolva.log" ] && had_log=1 || had_log=0
server=
work=
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    for name in UpdateServer ComponentTrustAnchors; do
        if [ -n "${saved[$name]+set}" ]; then
            kolva-reg add "$key" /v "$name" /t REG_SZ /d "${saved[$name]}" /f >/dev/null || true
        else
            kolva-reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
        fi
    done
    rm -f "$exe/KolvaCore.exe" "$exe"/vantu2011.*
    [ "$had_log" = 1 ] || rm -f "$exe/Kolva.log"
    [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT

# The work folder: the authority, the server's files, the records of the stand-ins (written by
# root and by nobody), nobody's home, and root's user hive as the service keeps it.
work=$(mktemp -d /tmp/kolva-service-check.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/server/software/vantu" "$work/home" "$work/root"
mkdir -m 777 "$work/runs"
install -m 666 /dev/null "$work/runs/vantu.txt"
install -m 666 /dev/null "$work/runs/core.txt"
chown nobody "$work/home"
export XDG_CONFIG_HOME="$work/root/config" XDG_STATE_HOME="$work/root/state"

setting() {
    kolva-reg add "$key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null
    kolva-reg query "$key" /v "$1" | grep -qF "$2" || fail "the setting $1 does not read back"
}
show_log() { # FILE
    echo "== $1" >&2
    iconv -f CP1252 -t UTF-8 "$1" 2>/dev/null | tr -d '\r' | tail -n 30 >&2 || true
}

# The authority that the machine trusts, and the publisher "tamsolve" that it issued.
scripts/throwaway-ca.sh "$work/ca" "Kolva Service Check Root" || fail "no throwaway authority"
setting ComponentTrustAnchors "$work/ca/root.pem"

# A component version: a script that notes "user|version|arguments", signed by the publisher.
# The signature is appended after `exit`, where the shell never reads. Versions of different
# lengths make files of different sizes, which is what the size check compares.
component() { # VERSION TARGET
    cat >"$2" <<EOF
#!/bin/sh
# Vantu stand-in $1
echo "\$(id -un)|$1|\$*" >>"$work/runs/vantu.txt"
exit 0
EOF
    chmod 755 "$2"
    kolva-sign sign --key "$work/ca/tamsolve.key" --cert "$work/ca/tamsolve.pem" "$2" >/dev/null
    kolva-sign verify --anchors "$work/ca/root.pem" "$2" >/dev/null || fail "$2 does not verify"
}
version_of() { sed -n 's/^# Vantu stand-in //p' "$1" | head -n 1; }
served="$work/server/software/vantu/vantu2011.exe"
component "2011.1" "$exe/vantu2011.exe"
component "2011.22" "$served"
[ "$(stat -c %s "$exe/vantu2011.exe")" != "$(stat -c %s "$served")" ] || fail "stand-ins of a size"
# The signed stand-in still runs as a program.
"$exe/vantu2011.exe" /probe
grep -qx 'root|2011.1|/probe' "$work/runs/vantu.txt" || fail "the signed stand-in does not run"
: >"$work/runs/vantu.txt"

# The core stand-in notes "user|arguments".
cat >"$exe/KolvaCore.exe" <<EOF
#!/bin/sh
echo "\$(id -un)|\$*" >>"$work/runs/core.txt"
EOF
chmod 755 "$exe/KolvaCore.exe"

# The update server: the connectivity file, the version file and the component.
printf '1\r\n' >"$work/server/software/versie.txt"
printf '2011\r\n' >"$work/server/software/vantu/versie.txt"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/server" 0 \
    >"$work/server.out" 2>"$work/server.log" &
server=$!
port=
for _ in $(seq 300); do
    port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || fail "the update server did not start"
    sleep 0.1
done
[ -n "$port" ] || fail "the update server does not say its port"
setting UpdateServer "http://127.0.0.1:$port"
length=$(python3 -c 'import sys, urllib.request as u
print(u.urlopen(u.Request(sys.argv[1], method="HEAD")).headers["Content-Length"])' \
    "http://127.0.0.1:$port/software/vantu/vantu2011.exe")
[ "$length" = "$(stat -c %s "$served")" ] || fail "the server gives the component's size as $length"
downloads() { grep -c '"GET /software/vantu/vantu2011.exe ' "$work/server.log" || true; }

# Waits briefly for LINE in a record: the loader need not wait for a script.
recorded() { # FILE LINE
    for _ in $(seq 50); do
        grep -qxF "$2" "$1" && return 0
        sleep 0.1
    done
    echo "service-check: $1 holds:" >&2
    cat "$1" >&2
    return 1
}
# The user nobody, with a home of its own and no display.
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
    env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8
    XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state")
update() { # EXPECTED-STATUS [RUNNER...]: the service's command, as root unless a runner is given
    local expected=$1 status=0
    shift
    (cd / && timeout 900 "$@" "$loader" --component-update) >"$work/update.out" || status=$?
    if [ "$status" != "$expected" ]; then
        show_log "$exe/Kolva.log"
        fail "--component-update ended with $status, not $expected: $(cat "$work/update.out")"
    fi
    [ "$(wc -l <"$work/update.out")" = 1 ] || fail "--component-update printed not one line"
    echo "service-check: --component-update: $status: $(cat "$work/update.out")"
}

echo "== 1. The update as root installs the newer component"
update 0
[ "$(version_of "$exe/vantu2011.exe")" = 2011.22 ] || fail "the newer component is not installed"
[ "$(version_of "$exe/vantu2011.exe.bak")" = 2011.1 ] || fail "the old component is not kept"
[ -x "$exe/vantu2011.exe" ] || fail "the installed component cannot run"
[ ! -e "$exe/vantu2011.tmp" ] || fail "the download is left behind"
recorded "$work/runs/vantu.txt" 'root|2011.22|/AUTO /INIT' || fail "the new component did not run"
[ ! -s "$work/runs/core.txt" ] || fail "the update started the core application"

echo "== 2. The same as the user nobody cannot run"
update 3 "${as_nobody[@]}"

echo "== 3. The loader of the user nobody runs what is installed"
component "2011.333" "$served"
before=$(downloads)
: >"$work/runs/vantu.txt"
status=0
(cd "$work/home" && timeout 900 "${as_nobody[@]}" "$loader") 2>"$work/user.err" || status=$?
user_log="$work/home/.local/state/kolva/Kolva.log"
[ "$status" = 0 ] || { show_log "$user_log"; fail "the loader ended with $status"; }
[ "$(downloads)" = "$before" ] || fail "the loader of the user nobody downloaded the component"
[ "$(version_of "$exe/vantu2011.exe")" = 2011.22 ] || fail "the installed component changed"
recorded "$work/runs/vantu.txt" 'nobody|2011.22|/AUTO' || fail "the installed component did not run"
recorded "$work/runs/core.txt" 'nobody|' || fail "the core application did not start"
[ -s "$user_log" ] || fail "the loader of the user nobody wrote no log"
if iconv -f CP1252 -t UTF-8 "$user_log" | grep -E "$refused"; then
    fail "the loader of the user nobody logged a refused write"
fi

echo "== 4. The update as root installs the newest component, then finds it up to date"
: >"$work/runs/vantu.txt"
update 0
[ "$(version_of "$exe/vantu2011.exe")" = 2011.333 ] || fail "the newest component is not installed"
recorded "$work/runs/vantu.txt" 'root|2011.333|/AUTO /INIT' || fail "the newest did not run"
before=$(downloads)
update 0
[ "$(downloads)" = "$before" ] || fail "an up-to-date component was downloaded again"

echo "== 5. Without the server the update reports it unreachable"
kill "$server"
wait "$server" 2>/dev/null || true
server=
update 2
echo "service-check: the installed package keeps the component current"
