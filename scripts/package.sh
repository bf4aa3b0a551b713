#!/usr/bin/env bash
# Builds a clean release tree in build-package/ (installed for the system: prefix /usr, so the
# loader goes to /opt/kolva, its configuration folder is /etc/kolva and the machine registry
# /var/lib/kolva) without tests, and makes the Debian packages kolva_<version>_<arch>.deb and
# libkolva-dev_<version>_<arch>.deb in the project's root with CPack, then checks what they hold:
# the programs, the update service and timer, the maintainer scripts; the development files, the
# API reference without Doxygen's warnings, and a program built against the unpacked development
# package (scripts/consumer-check.sh); and lintian's view of both. Install them with
# `sudo apt install ./kolva_*.deb` and `sudo apt install ./libkolva-dev_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh package

rm -rf build-package
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKOLVA_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package
(cd build-package && cpack -G DEB)
rm -f kolva_*.deb libkolva-dev_*.deb
cp build-package/kolva_*.deb build-package/libkolva-dev_*.deb .
deb=$(ls kolva_*.deb)
dev=$(ls libkolva-dev_*.deb)

# What a package must and must not hold.
fail() {
    echo "package.sh: $package: $*" >&2
    exit 1
}
package=$deb
contents=$(dpkg-deb -c "$deb")
for file in ./opt/kolva/EXE/Kolva.exe ./usr/bin/kolva-reg ./usr/bin/kolva-sign \
    ./usr/share/applications/kolva.desktop ./usr/share/man/man1/kolva-reg.1.gz \
    ./usr/share/man/man8/kolva-update.8.gz ./lib/systemd/system/kolva-update.service \
    ./lib/systemd/system/kolva-update.timer ./var/lib/kolva/registry/ \
    ./usr/share/doc/kolva/copyright ./usr/share/doc/kolva/changelog.Debian.gz \
    "./usr/bin/kolva -> /opt/kolva/EXE/Kolva.exe" \
    "./usr/share/man/man1/kolva.1.gz -> Kolva.exe.1.gz"; do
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

# The newest entry of the Debian changelog is this version.
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
[ "$logged" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "packaging/debian/changelog's newest entry is $logged, not the package's version"

# The maintainer scripts that enable, start and stop the timer, executable as policy asks.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf -)
for script in postinst prerm postrm; do
    grep -Eq "^-rwxr-xr-x .* \./$script\$" <<<"$control" || fail "$script is missing or not 0755"
done
# The service runs the installed loader's update switch; systemd-analyze, where there is one,
# checks both units, the service starting the loader as the package holds it.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
units="$unpacked/lib/systemd/system"
grep -qx 'ExecStart=/opt/kolva/EXE/Kolva.exe --component-update' "$units/kolva-update.service" ||
    fail "the service starts something else"
if command -v systemd-analyze >/dev/null; then
    mkdir "$unpacked/verify"
    sed "s|^ExecStart=/opt/|ExecStart=$unpacked/opt/|" "$units/kolva-update.service" \
        >"$unpacked/verify/kolva-update.service"
    cp "$units/kolva-update.timer" "$unpacked/verify/"
    # An unknown key is only a warning to it, and a fault here.
    verdict=$(systemd-analyze verify --man=no "$unpacked/verify/kolva-update.service" \
        "$unpacked/verify/kolva-update.timer" 2>&1) || fail "systemd-analyze verify: $verdict"
    [ -z "$verdict" ] || fail "systemd-analyze verify: $verdict"
fi

# The development package: the headers, archives, CMake package and kolva.pc that a program of
# the family builds against (consumer-check.sh builds one against the unpacked package), the API
# reference, its own copyright file and changelog, and no file of the programs' package.
package=$dev
dev_contents=$(dpkg-deb -c "$dev")
lib=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
docs=./usr/share/doc/libkolva-dev
for file in ./usr/include/kolva/foundation/u_Utility.h ./usr/include/kolva/xml/xnode.h \
    "$lib/libkolva_foundation.a" "$lib/libkolva_xml.a" "$lib/cmake/Kolva/KolvaConfig.cmake" \
    "$lib/cmake/Kolva/KolvaConfigVersion.cmake" "$lib/cmake/Kolva/KolvaTargets.cmake" \
    "$lib/pkgconfig/kolva.pc" "$docs/copyright" "$docs/changelog.Debian.gz" \
    "$docs/html/index.html" "$docs/html/lib_xml.html" ./usr/share/doc-base/libkolva-dev; do
    grep -q " $file\$" <<<"$dev_contents" || fail "$file is missing"
done
files_of() { awk '$1 !~ /^d/ {print $6}' <<<"$1" | sort; }
shared=$(comm -12 <(files_of "$contents") <(files_of "$dev_contents"))
[ -z "$shared" ] || fail "holds files of $deb as well: $shared"
dev_depends=$(dpkg-deb -f "$dev" Depends)
for dependency in pkg-config qt6-base-dev libsqlite3-dev libssl-dev unixodbc-dev libxcb1-dev \
    'libcurl4 (>= 7.85.0)'; do
    grep -qF "$dependency" <<<"$dev_depends" || fail "Depends lacks $dependency: $dev_depends"
done
[ "$logged" = "$(dpkg-deb -f "$dev" Version)" ] ||
    fail "packaging/debian/changelog's newest entry is $logged, not the package's version"
warnings=build-package/docs/api/warnings.log
[ -f "$warnings" ] && [ ! -s "$warnings" ] ||
    fail "the API reference was not made, or Doxygen warned: $(cat "$warnings" 2>/dev/null)"
scripts/consumer-check.sh "$dev"

# lintian's findings are shown, and any error or warning fails a package except these tags:
#   dir-or-file-in-opt            (kolva) the loader's installation is /opt/kolva by design: the
#                                 place the file-system hierarchy gives a maker's add-on software,
#                                 which Debian's own packages never use;
#   initial-upload-closes-no-bugs (both) the packages are not uploaded to Debian, so the
#                                 changelog's first entry has no "intent to package" bug to close
#                                 (lintian names the tag only while the changelog has that one
#                                 entry).
if command -v lintian >/dev/null; then
    for package in "$deb" "$dev"; do
        findings=$(lintian --tag-display-limit 0 "$package" 2>&1 | grep -v 'with root privileges' || true)
        [ -z "$findings" ] || echo "$findings"
        faults=$(grep -E '^[EW]: ' <<<"$findings" |
            grep -vE '^[EW]: kolva: (dir-or-file-in-opt|initial-upload-closes-no-bugs)( |$)' |
            grep -vE '^[EW]: libkolva-dev: initial-upload-closes-no-bugs( |$)' || true)
        [ -z "$faults" ] || fail "lintian reports errors or warnings: $faults"
    done
fi
dpkg-deb -I "$deb"
dpkg-deb -I "$dev"
echo "package.sh: $deb and $dev are ready: sudo apt install ./$deb ./$dev"
