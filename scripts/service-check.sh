#!/usr/bin/env bash
# Checks the installed package's component update end to end, as root on a test machine or in a
# chroot (systemd need not run). A throwaway certificate authority signs stand-ins of the
# component, a local update server on 127.0.0.1 (python3 -m http.server) serves them, and the
# machine settings UpdateServer and ComponentTrustAnchors point at both. The stand-ins are the
# project's own (tests/support/component-standin, built here in a release tree): a program whose
# version resource names it as the component (vantu2011.exe of the product Vantu, as the loader
# requires of a download), with a version text appended and signed. Each run of the component
# notes how it was started in a record file of its own ($KOLVA_COMPONENT_RECORD, which the loader
# and the service pass on); the component makes that file, so its owner says who ran it. The
# ordinary user is a real one with a home, made for the check and removed after it: kolvacheck.
# Then:
#   1. the update as root (what kolva-update.service runs) installs the newer component, keeps the
#      old one as vantu2011.exe.bak and runs the new one with /AUTO /INIT;
#   2. the same as the user kolvacheck cannot run (status 3);
#   3. with a still newer component on the server, the loader of the user kolvacheck, without a
#      display, downloads nothing, runs the installed component with /AUTO, starts the core and
#      logs no refused write;
#   4. the update as root installs that newer component, a second one finds it up to date;
#   5. with the server gone, the update ends with status 2.
# The machine's settings are put back, the stand-ins and the user removed at the end (useradd and
# userdel leave only their usual backups /etc/shadow-, /etc/gshadow-, /etc/subuid- and
# /etc/subgid-). A running kolva-update.timer is stopped for the check and started again after it.
#
#     sudo scripts/service-check.sh [BUILD]
#
# BUILD is the release tree to build the stand-in in: by default build-package/ when
# scripts/package.sh left one, else build-demo/, configured as scripts/demo.sh does. It is built
# by the owner of the source tree, so that a later build of theirs is not refused.
set -euo pipefail
cd "$(dirname "$0")/.."

exe=/opt/kolva/EXE
loader=$exe/Kolva.exe
key='HKLM\SOFTWARE\tamsolve\kolva'
user=kolvacheck
user_comment='Kolva service check'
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
# A user of that name that the check did not make is left alone.
if entry=$(getent passwd "$user"); then
    [ "$(cut -d: -f5 <<<"$entry")" = "$user_comment" ] ||
        fail "there is a user $user that this check did not make"
    userdel -r "$user" 2>/dev/null || fail "the user $user of an earlier check cannot be removed"
fi
command -v useradd >/dev/null || fail "useradd is missing"
missing=()
for tool in python3 openssl; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The stand-in of the component, built by the source tree's owner.
build=${1:-}
if [ -z "$build" ] && [ -f build-package/CMakeCache.txt ]; then
    build="build-package"
elif [ -z "$build" ]; then
    build="build-demo"
fi
scripts/bootstrap.sh demo
as_owner=()
if [ "$(stat -c %u .)" != 0 ]; then
    owner_home=$(getent passwd "$(stat -c %u .)" | cut -d: -f6 || true)
    as_owner=(setpriv --reuid="$(stat -c %u .)" --regid="$(stat -c %g .)" --clear-groups
        env HOME="${owner_home:-/nonexistent}")
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    "${as_owner[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DKOLVA_SANITIZE=OFF >/dev/null
fi
"${as_owner[@]}" cmake --build "$build" --target updater_component >/dev/null ||
    fail "the stand-in of the component does not build in $build"
standin="$build/tests/support/component-standin"
[ -x "$standin" ] || fail "$standin is missing"
! grep -aq 'Vantu versie ' "$standin" || fail "the stand-in already holds a version text"

# The machine's own hives, no display. The machine's settings as they were are put back at the
# end with everything else; a machine hive that was not there is removed.
unset DISPLAY WAYLAND_DISPLAY KOLVA_REGISTRY_DIR KOLVA_COMPONENT_RECORD KOLVA_COMPONENT_HOLD
hive=/var/lib/kolva/registry/machine.hive
[ -e "$hive" ] && had_hive=1 || had_hive=0
declare -A saved
for name in UpdateServer ComponentTrustAnchors; do
    if line=$(kolva-reg query "$key" /v "$name" 2>/dev/null | grep -E "^ +$name +REG_SZ"); then
        saved[$name]=$(sed -E "s/^ +$name +REG_SZ +//" <<<"$line")
    fi
done
[ -e "$exe/Kolva.log" ] && had_log=1 || had_log=0
server=
work=
made_user=0
stopped_timer=0
cleanup() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    for name in UpdateServer ComponentTrustAnchors; do
        if [ -n "${saved[$name]+set}" ]; then
            kolva-reg add "$key" /v "$name" /t REG_SZ /d "${saved[$name]}" /f >/dev/null || true
        else
            kolva-reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
        fi
    done
    # A machine hive that the check made goes with it.
    [ "$had_hive" = 1 ] || rm -f "$hive" "$hive-journal"
    rm -f "$exe/KolvaCore.exe" "$exe"/vantu2011.*
    [ "$had_log" = 1 ] || rm -f "$exe/Kolva.log"
    [ -z "$work" ] || rm -rf "$work"
    if [ "$made_user" = 1 ]; then
        userdel -r "$user" 2>/dev/null ||
            echo "service-check: the user $user stays: remove it with userdel -r $user" >&2
    fi
    [ "$stopped_timer" = 0 ] || systemctl start kolva-update.timer || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Where systemd runs, the timer would start the service in the middle of the check.
if [ -d /run/systemd/system ] && systemctl is-active --quiet kolva-update.timer; then
    systemctl stop kolva-update.timer
    stopped_timer=1
fi
if [ -d /run/systemd/system ] && ! systemctl show -p ActiveState --value kolva-update.service |
    grep -qx 'inactive\|failed'; then
    fail "kolva-update.service is running: try again when it has ended"
fi

# The ordinary user, with a home of its own.
useradd -m -c "$user_comment" -s /usr/sbin/nologin "$user"
made_user=1
home=$(getent passwd "$user" | cut -d: -f6)
[ -d "$home" ] || fail "the user $user has no home"

# The work folder: the authority, the server's files, the records of the stand-ins (made by the
# stand-ins, root's and the user's alike, in a folder where both may make files), root's user
# hive as the service keeps it, and the user's runtime folder, which a login would give it (else
# Qt makes /tmp/runtime-kolvacheck, which would stay).
work=$(mktemp -d /tmp/kolva-service-check.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/server/software/vantu" "$work/root"
mkdir -m 1777 "$work/runs"
install -d -m 700 -o "$user" -g "$(id -g "$user")" "$work/runtime"
install -m 666 /dev/null "$work/runs/core.txt"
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

# A component version: the stand-in with the version text "Vantu versie VERSION" appended,
# signed by the publisher. Versions of different lengths make files of different sizes, which is
# what the size check compares.
component() { # VERSION TARGET
    { cat "$standin"; printf '\nVantu versie %s\n' "$1"; } >"$2"
    chmod 755 "$2"
    kolva-sign sign --key "$work/ca/tamsolve.key" --cert "$work/ca/tamsolve.pem" "$2" >/dev/null
    kolva-sign verify --anchors "$work/ca/root.pem" "$2" >/dev/null || fail "$2 does not verify"
}
version_of() { grep -a -o 'Vantu versie [^[:cntrl:]]*' "$1" | head -n 1 | cut -d' ' -f3-; }

# Waits briefly for the record FILE of one run of the component, which the loader need not wait
# for, and checks that USER made it and that it was started with ARGUMENTS.
ran() { # FILE USER ARGUMENTS
    for _ in $(seq 100); do
        [ -s "$1" ] && break
        sleep 0.1
    done
    [ -s "$1" ] || { echo "service-check: the component made no record $1" >&2; return 1; }
    local owner
    owner=$(stat -c %U "$1")
    echo "service-check: $owner ran $(cat "$1")"
    [ "$owner" = "$2" ] || { echo "service-check: $2 did not run it, $owner did" >&2; return 1; }
    [ "$(wc -l <"$1")" = 1 ] || { echo "service-check: more than one run in $1" >&2; return 1; }
    grep -q "^vantu2011\.exe|$3|" "$1" || {
        echo "service-check: not started as vantu2011.exe with $3" >&2
        return 1
    }
}

served="$work/server/software/vantu/vantu2011.exe"
component "2011.1" "$exe/vantu2011.exe"
component "2011.22" "$served"
[ "$(stat -c %s "$exe/vantu2011.exe")" != "$(stat -c %s "$served")" ] || fail "stand-ins of a size"
[ "$(version_of "$served")" = 2011.22 ] || fail "the version text does not read back"
# The signed stand-in still runs as a program.
KOLVA_COMPONENT_RECORD="$work/runs/probe.txt" "$exe/vantu2011.exe" /probe ||
    fail "the signed stand-in ended with $?"
ran "$work/runs/probe.txt" root /probe || fail "the signed stand-in does not run"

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

# The user kolvacheck as after a login, without a display: its own home, its runtime folder and
# XDG defaults otherwise.
as_user() { # RECORD COMMAND...
    local record=$1
    shift
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
        env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$work/runtime" KOLVA_COMPONENT_RECORD="$record" "$@"
}
update() { # EXPECTED-STATUS RECORD [user]: the service's command, as root unless "user" is given
    local expected=$1 record=$2 status=0 log=$exe/Kolva.log
    if [ "${3:-}" = user ]; then
        log=$home/.local/state/kolva/Kolva.log
        (cd / && as_user "$record" timeout 900 "$loader" --component-update) \
            >"$work/update.out" || status=$?
    else
        (cd / && KOLVA_COMPONENT_RECORD="$record" timeout 900 "$loader" --component-update) \
            >"$work/update.out" || status=$?
    fi
    if [ "$status" != "$expected" ]; then
        show_log "$log"
        fail "--component-update ended with $status, not $expected: $(cat "$work/update.out")"
    fi
    [ "$(wc -l <"$work/update.out")" = 1 ] || fail "--component-update printed not one line"
    echo "service-check: --component-update: $status: $(cat "$work/update.out")"
}

# Waits briefly for LINE in the core's record: the loader need not wait for the core.
recorded() { # LINE
    for _ in $(seq 50); do
        grep -qxF "$1" "$work/runs/core.txt" && return 0
        sleep 0.1
    done
    echo "service-check: $work/runs/core.txt holds:" >&2
    cat "$work/runs/core.txt" >&2
    return 1
}

echo "== 1. The update as root installs the newer component"
update 0 "$work/runs/1.txt"
[ "$(version_of "$exe/vantu2011.exe")" = 2011.22 ] || fail "the newer component is not installed"
[ "$(version_of "$exe/vantu2011.exe.bak")" = 2011.1 ] || fail "the old component is not kept"
[ -x "$exe/vantu2011.exe" ] || fail "the installed component cannot run"
[ ! -e "$exe/vantu2011.tmp" ] || fail "the download is left behind"
ran "$work/runs/1.txt" root '/AUTO /INIT' || fail "the new component did not run"
[ ! -s "$work/runs/core.txt" ] || fail "the update started the core application"

echo "== 2. The same as the user $user cannot run"
update 3 "$work/runs/2.txt" user
[ ! -e "$work/runs/2.txt" ] || fail "the update as $user ran the component"

echo "== 3. The loader of the user $user runs what is installed"
component "2011.333" "$served"
before=$(downloads)
status=0
(cd "$home" && as_user "$work/runs/3.txt" timeout 900 "$loader") 2>"$work/user.err" || status=$?
user_log="$home/.local/state/kolva/Kolva.log"
[ "$status" = 0 ] || { show_log "$user_log"; fail "the loader ended with $status"; }
[ "$(downloads)" = "$before" ] || fail "the loader of the user $user downloaded the component"
[ "$(version_of "$exe/vantu2011.exe")" = 2011.22 ] || fail "the installed component changed"
ran "$work/runs/3.txt" "$user" /AUTO ||
    { show_log "$user_log"; fail "the installed component did not run"; }
recorded "$user|" || fail "the core application did not start"
[ -s "$user_log" ] || fail "the loader of the user $user wrote no log"
# (The whole log through grep, which -q would not read to its end under pipefail.)
iconv -f CP1252 -t UTF-8 "$user_log" |
    grep 'wordt bijgewerkt door de systeemdienst kolva-update' >/dev/null ||
    { show_log "$user_log"; fail "the loader of the user $user does not say who updates"; }
[ -s "$home/.config/kolva/registry/user.hive" ] || fail "the user $user has no user hive"
if iconv -f CP1252 -t UTF-8 "$user_log" | grep -E "$refused"; then
    fail "the loader of the user $user logged a refused write"
fi

echo "== 4. The update as root installs the newest component, then finds it up to date"
update 0 "$work/runs/4.txt"
[ "$(version_of "$exe/vantu2011.exe")" = 2011.333 ] || fail "the newest component is not installed"
ran "$work/runs/4.txt" root '/AUTO /INIT' || fail "the newest did not run"
before=$(downloads)
update 0 "$work/runs/4b.txt"
[ "$(downloads)" = "$before" ] || fail "an up-to-date component was downloaded again"
[ ! -e "$work/runs/4b.txt" ] || fail "an up-to-date component was run again"

echo "== 5. Without the server the update reports it unreachable"
kill "$server"
wait "$server" 2>/dev/null || true
server=
update 2 "$work/runs/5.txt"
[ ! -e "$work/runs/5.txt" ] || fail "the update without a server ran the component"
echo "service-check: the installed package keeps the component current"
