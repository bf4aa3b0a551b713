#!/usr/bin/env bash
# Installs a build tree into a temporary prefix with `cmake --install` and runs the installed
# programs from there: kolva-reg writes and reads a value, kolva-sign answers, and the loader,
# with a core stand-in beside it, does its whole sequence offscreen and starts the core.
#
#     scripts/install-check.sh [BUILD]      (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "install-check: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
app="$prefix/opt/kolva"
for file in bin/kolva bin/kolva-reg bin/kolva-sign opt/kolva/EXE/Kolva.exe \
    share/applications/kolva.desktop share/icons/hicolor/48x48/apps/kolva.png \
    share/man/man1/Kolva.exe.1.gz share/man/man1/kolva.1.gz share/man/man1/kolva-reg.1.gz \
    share/man/man1/kolva-sign.1.gz share/man/man8/kolva-update.8.gz \
    share/doc/kolva/copyright share/doc/kolva/changelog.Debian.gz \
    lib/systemd/system/kolva-update.service lib/systemd/system/kolva-update.timer; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for folder in opt/kolva/data/database opt/kolva/data/layout/Special etc/kolva var/lib/kolva/registry; do
    [ -d "$prefix/$folder" ] || fail "the folder $folder is not installed"
done
grep -q '^ExecStart=/.*/EXE/Kolva.exe --component-update$' \
    "$prefix/lib/systemd/system/kolva-update.service" || fail "the update service starts something else"
[ -z "$(find "$prefix" -name 'test_*' -o -name 'bench_*' -o -name 'KolvaCore*')" ] ||
    fail "a test program is installed"

export KOLVA_REGISTRY_DIR="$prefix/registry" QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
unset DISPLAY WAYLAND_DISPLAY
"$prefix/bin/kolva-reg" add 'HKCU\Software\tamsolve\check' /v Installed /d ja /f >/dev/null
"$prefix/bin/kolva-reg" query 'HKCU\Software\tamsolve\check' /v Installed | grep -q 'REG_SZ *ja' ||
    fail "kolva-reg does not read back what it wrote"
status=0
"$prefix/bin/kolva-sign" >/dev/null 2>"$prefix/sign.txt" || status=$?
[ "$status" -eq 2 ] && grep -q 'kolva-sign' "$prefix/sign.txt" || fail "kolva-sign does not answer"

# Runs the installed loader as $2 from the folder $1 and waits for the core it starts.
run_loader() {
    rm -f "$app/EXE/KolvaCore.started"
    (cd "$1" && timeout 120 "$2" /noconnectiontest /noupdate 2>/dev/null) ||
        fail "the installed loader, started as $2, ended with status $?"
    for _ in $(seq 50); do
        [ -s "$app/EXE/KolvaCore.started" ] && return
        sleep 0.1
    done
    fail "the installed loader, started as $2, did not start the core"
}
cp "$build/tests/support/KolvaCore.exe" "$app/EXE/"
run_loader "$app/EXE" ./Kolva.exe
# The command `kolva` is a link; started through it from another folder, the loader still
# finds its own folder.
[ -L "$prefix/bin/kolva" ] || fail "bin/kolva is no symbolic link"
run_loader "$prefix" bin/kolva
echo "install-check: the installation in a temporary prefix runs"
