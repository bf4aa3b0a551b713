#!/usr/bin/env bash
# Checks what removing and purging the package leaves, as root on a test machine or in a chroot
# where Kolva holds nothing to keep: it installs the package, gives it settings (a machine
# setting, trust anchors, the update service's state), downloaded components, a backup, a
# half-done download and logs, and a component that another package ships. Then:
#   1. apt-get remove keeps the settings, the components and the logs;
#   2. apt-get purge removes all of them and the folders /etc/kolva and /var/lib/kolva, and leaves
#      the other package's component;
#   3. a new installation starts without the old settings.
#   4. /opt stays, also when nothing else lies there, and purge leaves no /opt/kolva.
# The package stays installed, fresh; the other package is purged.
#
#     sudo scripts/purge-check.sh ./kolva_<version>_<arch>.deb
set -euo pipefail

deb=${1:?usage: scripts/purge-check.sh ./kolva_VERSION_ARCH.deb}
exe=/opt/kolva/EXE
key='HKLM\SOFTWARE\tamsolve\kolva'
fail() {
    echo "purge-check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root"
[ -f "$deb" ] || fail "$deb is no file"
[[ "$deb" == */* ]] || deb=./$deb # apt-get takes a path, not a name
apt() { DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -qq >/dev/null; }
status() { dpkg-query -W -f '${db:Status-Status}' kolva 2>/dev/null || echo not-installed; }
unset KOLVA_REGISTRY_DIR

# The other package: it ships the legacy component into the application folder.
work=$(mktemp -d /tmp/kolva-purge-check.XXXXXX)
cleanup() {
    dpkg --purge kolva-purge-check-owner >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/owner/DEBIAN" "$work/owner$exe"
printf '%s\n' "Package: kolva-purge-check-owner" "Version: 1" "Architecture: all" \
    "Maintainer: tamsolve <support@tamsolve.nl>" "Description: purge-check's other package" \
    " It ships a component for scripts/purge-check.sh." >"$work/owner/DEBIAN/control"
echo legacy >"$work/owner$exe/vantu2006.exe"
dpkg-deb --root-owner-group -b "$work/owner" "$work/owner.deb" >/dev/null

apt install "$deb"
[ "$(status)" = installed ] || fail "the package did not install"
dpkg -i "$work/owner.deb" >/dev/null
kolva-reg add "$key" /v UpdateServer /d http://purge-check.invalid /f >/dev/null
echo anchors >/etc/kolva/component-anchors.pem
mkdir -p /var/lib/kolva/update
echo state >/var/lib/kolva/update/state
made=("$exe/vantu2011.exe" "$exe/vantu2011.exe.bak" "$exe/vantu2011.tmp" "$exe/Kolva.log"
    "$exe/261218-Kolva.log")
for file in "${made[@]}"; do
    echo made >"$file"
done
kept=(/etc/kolva/component-anchors.pem /var/lib/kolva/registry/machine.hive
    /var/lib/kolva/update/state "${made[@]}")

apt remove kolva
[ "$(status)" = config-files ] || fail "after remove the package is $(status), not config-files"
if [ -e "$exe/Kolva.exe" ] || [ -L /usr/bin/kolva ]; then
    fail "remove left the programs"
fi
for file in "${kept[@]}"; do
    [ -e "$file" ] || fail "remove took $file"
done

apt purge kolva
[ "$(status)" = not-installed ] || fail "after purge the package is $(status)"
for file in "${kept[@]}" /etc/kolva /var/lib/kolva; do
    [ ! -e "$file" ] || fail "purge left $file"
done
[ "$(cat "$exe/vantu2006.exe")" = legacy ] || fail "purge took the other package's component"

apt install "$deb"
! kolva-reg query "$key" /v UpdateServer >/dev/null 2>&1 || fail "the old settings came back"
for file in /etc/kolva/component-anchors.pem /var/lib/kolva/update/state; do
    [ ! -e "$file" ] || fail "$file came back"
done

# Alone in /opt: remove and purge leave /opt, and nothing in it.
dpkg --purge kolva-purge-check-owner >/dev/null
apt remove kolva
[ -d /opt ] || fail "remove took /opt"
apt purge kolva
[ ! -e /opt/kolva ] || fail "purge left $(find /opt/kolva | tr '\n' ' ')"
[ -d /opt ] || fail "purge took /opt"
apt install "$deb"
echo "purge-check: remove keeps the settings, purge takes what the product made and only that"
