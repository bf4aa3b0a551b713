#!/usr/bin/env bash
# Uses the development files as the family's programs do, from an empty temporary prefix that
# holds only them: the install component Development of a build tree (`cmake --install
# --component Development`), or the unpacked package libkolva-dev. Checks what is there (every
# header of src/ but the folder-private ones and the loader's, the archives, the CMake package and
# kolva.pc, nothing that names the build or source tree, no test library), builds
# examples/consumer with find_package(Kolva) and Kolva::Kolva and compares its output with
# examples/consumer/expected-output.txt, then compiles and links a program that includes every
# installed header with the flags of kolva.pc alone, and compiles the examples of the API
# reference.
#
#     scripts/consumer-check.sh [BUILD]              (default build/)
#     scripts/consumer-check.sh libkolva-dev_*.deb
#
# A build made with KOLVA_SANITIZE gives archives that need the sanitizers' runtime: the programs
# here are then built with the same flags, which the installed package does not carry.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "consumer-check: $*" >&2
    exit 1
}

usr="$prefix/usr"
compiler=c++
sanitize=OFF
if [[ "${1:-}" == *.deb ]]; then
    dpkg-deb -x "$1" "$prefix"
else
    build=$(cd "${1:-build}" && pwd)
    cmake --install "$build" --prefix "$usr" --component Development >/dev/null
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    sanitize=$(sed -n 's/^KOLVA_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
fi

include="$usr/include/kolva"
expected=$(cd src && find . -name '*.h' ! -name '*_p.h' ! -path './loader/*' | sort)
installed=$(cd "$include" && find . -type f | sort)
[ "$expected" = "$installed" ] || fail "the installed headers are not those of src/ (but *_p.h" \
    "and loader/): $(diff <(echo "$expected") <(echo "$installed") | grep '^[<>]')"
package=$(find "$usr" -path '*/cmake/Kolva/KolvaConfig.cmake' -printf '%h\n')
[ -n "$package" ] || fail "the CMake package Kolva is not installed"
libdir=$(dirname "$(dirname "$package")")
[ -f "$libdir/pkgconfig/kolva.pc" ] || fail "kolva.pc is not installed"
archives=$(find "$libdir" -maxdepth 1 -name 'libkolva_*.a' | wc -l)
exported=$(grep -c '^add_library(Kolva::[a-z_]* STATIC IMPORTED)' "$package/KolvaTargets.cmake")
[ "$archives" -gt 0 ] && [ "$archives" -eq "$exported" ] ||
    fail "$archives archives in $libdir for $exported exported static libraries"
! find "$usr" -name '*testsupport*' -o -name '*leak_suppressions*' -o -name '*kolva_loader*' |
    grep . || fail "a library of the tests or of the loader is installed"
! grep -rlF -e "$root" ${build:+-e "$build"} "$package" "$libdir/pkgconfig" ||
    fail "the package names the build or source tree"
! grep -rl -e '-fsanitize' "$package" "$libdir/pkgconfig" || fail "the package carries sanitizer flags"

flags=()
if [ "$sanitize" = ON ]; then
    flags=(-fsanitize=address,undefined -fno-omit-frame-pointer)
fi
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

# The example, as its CMakeLists.txt says to build it; the installed headers do not warn.
cmake -S examples/consumer -B "$prefix/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic ${flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${flags[*]}" >"$prefix/configure.log" 2>&1 ||
    fail "find_package(Kolva) failed: $(cat "$prefix/configure.log")"
! grep -q 'CMake Warning' "$prefix/configure.log" || fail "warnings: $(cat "$prefix/configure.log")"
cmake --build "$prefix/consumer" >"$prefix/build.log" 2>&1 ||
    fail "the example does not build: $(cat "$prefix/build.log")"
! grep -q 'warning:' "$prefix/build.log" || fail "warnings: $(cat "$prefix/build.log")"
"$prefix/consumer/invoice-xml" >"$prefix/output.txt" || fail "the example ended with status $?"
diff -u examples/consumer/expected-output.txt "$prefix/output.txt" ||
    fail "the example's output differs from examples/consumer/expected-output.txt"
# Kolva::Kolva brings the account check's security library, which nothing calls by name.
nm "$prefix/consumer/invoice-xml" | grep -q ' kolva_security_libraries_added$' ||
    fail "the example linked with Kolva::Kolva has no security library"

# Every installed header in one program, built with kolva.pc's flags: an installed header that
# includes one that is not installed fails here, and so does a link line that misses a library.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
program="$prefix/all-headers.cpp"
(cd "$include" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include "\1"|') >"$program"
echo 'int main() { return TUtility::HashOf(QStringLiteral("abc")) == 2043 ? 0 : 1; }' >>"$program"
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
"$compiler" -std=c++20 "${flags[@]}" $(pkg-config --cflags kolva) \
    "$program" -o "$prefix/all-headers" $(pkg-config --libs kolva) ||
    fail "the installed headers do not build together with kolva.pc's flags"
"$prefix/all-headers" || fail "the program of every header ended with status $?"
nm "$prefix/all-headers" | grep -q ' kolva_security_libraries_added$' ||
    fail "a program linked with kolva.pc has no security library"
# The API reference's examples (docs/api/examples) build against the installed headers as well.
# shellcheck disable=SC2046
"$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    $(pkg-config --cflags kolva) docs/api/examples/*.cpp ||
    fail "an example of the API reference does not build against the installed headers"
echo "consumer-check: the development files in a temporary prefix build and run the example"
