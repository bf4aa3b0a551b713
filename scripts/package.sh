#!/usr/bin/env bash
# Builds a clean release tree in build-package/ (installed for the system: prefix /usr, so the
# loader goes to /opt/kolva, its configuration folder is /etc/kolva and the machine registry
# /var/lib/kolva) without tests, and makes the Debian package kolva_<version>_<arch>.deb in the
# project's root with CPack. Install it with `sudo apt install ./kolva_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh package

rm -rf build-package
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKOLVA_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package
(cd build-package && cpack -G DEB)
rm -f kolva_*.deb
cp build-package/kolva_*.deb .
deb=$(ls kolva_*.deb)

# What a package must and must not hold.
fail() {
    echo "package.sh: $deb: $*" >&2
    exit 1
}
contents=$(dpkg-deb -c "$deb")
for file in ./opt/kolva/EXE/Kolva.exe ./usr/bin/kolva-reg ./usr/bin/kolva-sign \
    ./usr/share/applications/kolva.desktop ./usr/share/man/man1/kolva-reg.1.gz ./var/lib/kolva/registry/; do
    grep -q " $file\$" <<<"$contents" || fail "$file is missing"
done
! grep -E 'test_|bench_|fuzz_|KolvaCore|component-standin|kolva_test_httpd|libasan|libubsan' \
    <<<"$contents" || fail "holds a test program or a sanitizer runtime"
depends=$(dpkg-deb -f "$deb" Depends)
# (No libodbc: the loader's sequence and the tools open no ODBC data source, so no program loads it.)
for library in libqt6core6 libqt6widgets6 libcurl4 libsqlite3-0 libssl3; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
! grep -q libasan <<<"$depends" || fail "depends on a sanitizer runtime"
dpkg-deb -I "$deb"
echo "package.sh: $deb is ready: sudo apt install ./$deb"
