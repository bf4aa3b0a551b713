#!/usr/bin/env bash
# Installs the development files of a build tree (the install component Development, what the
# package libkolva-dev holds) into an empty temporary prefix and uses them as the family's
# programs do: checks what is there (the headers without the folder-private ones, an archive
# per library, the CMake package and kolva.pc, nothing that names the build or source tree, no
# test library), builds examples/consumer with find_package(Kolva) and Kolva::Kolva and compares
# its output with examples/consumer/expected-output.txt, then compiles and links a program that
# includes every installed header with the flags of kolva.pc alone.
#
#     scripts/consumer-check.sh [BUILD]      (default build/)
#
# A build made with KOLVA_SANITIZE gives archives that need the sanitizers' runtime: the programs
# here are then built with the same flags, which the installed package does not carry.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "consumer-check: $*" >&2
    exit 1
}
cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

cmake --install "$build" --prefix "$prefix/usr" --component Development >/dev/null
usr="$prefix/usr"
include="$usr/include/kolva"
for header in foundation/u_Utility.h xml/xnode.h xml/Utility.h platform/rtl/Persistent.h; do
    [ -f "$include/$header" ] || fail "include/kolva/$header is not installed"
done
private=$(cd "$include" && find . \( -name '*_p.h' -o -path ./loader \) -print)
[ -z "$private" ] || fail "folder-private or loader headers are installed: $private"
package=$(find "$usr" -path '*/cmake/Kolva/KolvaConfig.cmake' -printf '%h\n')
[ -n "$package" ] || fail "the CMake package Kolva is not installed"
libdir=$(dirname "$(dirname "$package")")
[ -f "$libdir/pkgconfig/kolva.pc" ] || fail "kolva.pc is not installed"
[ -f "$libdir/libkolva_foundation.a" ] && [ -f "$libdir/libkolva_xml.a" ] ||
    fail "the archives are not installed in $libdir"
! find "$usr" -name '*testsupport*' -o -name '*leak_suppressions*' -o -name '*kolva_loader*' |
    grep . || fail "a library of the tests or of the loader is installed"
! grep -rlF -e "$root" -e "$build" "$package" "$libdir/pkgconfig" ||
    fail "the package names the build or source tree"
! grep -rl -e '-fsanitize' "$package" "$libdir/pkgconfig" || fail "the package carries sanitizer flags"

flags=()
if [ "$(cache_value KOLVA_SANITIZE)" = ON ]; then
    flags=(-fsanitize=address,undefined -fno-omit-frame-pointer)
fi
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

# The example, as its README-style header says to build it.
cmake -S examples/consumer -B "$prefix/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
    -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" -DCMAKE_CXX_FLAGS="${flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >"$prefix/configure.log" 2>&1 ||
    fail "find_package(Kolva) failed: $(cat "$prefix/configure.log")"
! grep -q 'CMake Warning' "$prefix/configure.log" || fail "warnings: $(cat "$prefix/configure.log")"
cmake --build "$prefix/consumer" >"$prefix/build.log" 2>&1 ||
    fail "the example does not build: $(cat "$prefix/build.log")"
! grep -q 'warning:' "$prefix/build.log" || fail "warnings: $(cat "$prefix/build.log")"
"$prefix/consumer/invoice-xml" >"$prefix/output.txt" || fail "the example ended with status $?"
diff -u examples/consumer/expected-output.txt "$prefix/output.txt" ||
    fail "the example's output differs from examples/consumer/expected-output.txt"

# Every installed header in one program, built with kolva.pc's flags: an installed header that
# includes one that is not installed fails here, and so does a link line that misses a library.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
program="$prefix/all-headers.cpp"
(cd "$include" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include "\1"|') >"$program"
echo 'int main() { return TUtility::HashOf(QStringLiteral("abc")) == 2043 ? 0 : 1; }' >>"$program"
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
"$(cache_value CMAKE_CXX_COMPILER)" -std=c++20 "${flags[@]}" $(pkg-config --cflags kolva) \
    "$program" -o "$prefix/all-headers" $(pkg-config --libs kolva) ||
    fail "the installed headers do not build together with kolva.pc's flags"
"$prefix/all-headers" || fail "the program of every header ended with status $?"
echo "consumer-check: the development files in a temporary prefix build and run the example"
