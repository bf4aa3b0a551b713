#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the project differs from what clang-format makes
# of it under the root's .clang-format. With --fix, rewrites those files instead.
#
#     scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$formatter" ]; then
    echo "check-format: clang-format not found (scripts/bootstrap.sh test installs it)" >&2
    exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.h.in')
else
    mapfile -t sources < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.h.in' | sort)
fi
if [ "${1:-}" = --fix ]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi

# One run over all files; clang-format names each differing file in its complaints.
status=0
complaints=$("$formatter" --dry-run -Werror "${sources[@]}" 2>&1) || status=$?
mapfile -t differing < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' \
    <<<"$complaints" | sort -u)
if [ "$status" -ne 0 ] && ((${#differing[@]} == 0)); then
    echo "$complaints" >&2
    exit 2
fi
if ((${#differing[@]})); then
    printf 'check-format: not formatted as .clang-format says: %s\n' "${differing[@]}" >&2
    echo "check-format: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "check-format: ${#sources[@]} files formatted"
