#!/usr/bin/env bash
# Checks that the sources below SRC_ROOT keep the layering of the design:
#   platform/rtl  uses nothing of ours
#   platform/os, platform/registry, platform/versioninfo  use platform/rtl
#   platform/signing   uses platform/rtl, platform/os (file errors) and platform/registry (its settings)
#   platform/accounts  uses platform/rtl, platform/os and platform/registry
#   platform/gui, platform/http, platform/ado  use platform/rtl and platform/os
#                 (with DEPS_MAP, a platform folder uses those only where its library links theirs)
#   foundation    uses platform/*
#   net, updater, xml, objects, database, enums (and any other folder with a library)  use
#                 foundation and platform/*, and each other only where their library links the
#                 other's (DEPS_MAP)
#   loader        uses everything
# and that only platform/ talks to the operating system: above it no system header (a deny list
# below; the C++ standard headers, Qt and the libraries a layer owns are fine) and no #if on the
# platform, the processor or a KOLVA_HAVE_* feature.
#
# usage: check-layers.sh SRC_ROOT [DEPS_MAP]
# DEPS_MAP has a line per folder: the folder, then every folder whose library it links, directly
# or through others (the build writes it, see cmake/KolvaLayering.cmake). Without it no folder
# above foundation may use another, and the platform folders use each other as the design allows.
# Prints each violation as "file:line: what" (file relative to SRC_ROOT) and exits 1 when there
# is any, 2 on wrong usage.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ! -d $1 ]]; then
    echo "usage: $0 SRC_ROOT [DEPS_MAP]" >&2
    exit 2
fi
root=${1%/}
map=${2:-}
if [[ -n $map && ! -r $map ]]; then
    echo "$0: cannot read $map" >&2
    exit 2
fi

cd "$root"
mapfile -d '' files < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
    -o -name '*.cc' -o -name '*.h.in' \) -print0 | sort -z)
[[ ${#files[@]} -gt 0 ]] || { echo "$0: no sources below $root" >&2; exit 2; }

awk -v map="$map" '
BEGIN {
    platform["platform/rtl"] = " "
    platform["platform/os"] = " platform/rtl "
    platform["platform/registry"] = " platform/rtl "
    platform["platform/versioninfo"] = " platform/rtl "
    platform["platform/signing"] = " platform/rtl platform/os platform/registry "
    platform["platform/accounts"] = " platform/rtl platform/os platform/registry "
    platform["platform/gui"] = " platform/rtl platform/os "
    platform["platform/http"] = " platform/rtl platform/os "
    platform["platform/ado"] = " platform/rtl platform/os "
    split("net updater xml objects database enums", names, " ")
    for (i in names) subsystem[names[i]] = 1
    if (map != "")
        while ((getline line < map) > 0) {
            n = split(line, words, " ")
            if (n == 0) continue
            linked[words[1]] = " " line " "
            if (words[1] !~ /^platform\// && words[1] != "foundation" && words[1] != "loader")
                subsystem[words[1]] = 1
        }
    # Headers of the operating system and the display server: only platform/ includes them.
    systemHeader = "^(unistd|fcntl|pwd|grp|shadow|netdb|link|dlfcn|pthread|dirent|signal|" \
                   "ucontext|spawn|poll|errno|time|sched|semaphore|termios|syslog|elf|execinfo|" \
                   "ifaddrs|utmp|utmpx|malloc|features|mntent|glob|wordexp)\\.h$" \
                   "|^(sys|X11|xcb|linux|asm|bits|gnu|arpa|netinet|net|wayland-[a-z]*)/"
    platformMacro = "(__linux__|__linux|__gnu_linux__|__unix__|__unix|__x86_64__|__amd64__|" \
                    "__i386__|__aarch64__|__arm__|_WIN32|_WIN64|__APPLE__|__FreeBSD__|" \
                    "KOLVA_HAVE_[A-Za-z0-9_]*|Q_OS_[A-Z0-9_]+|Q_PROCESSOR_[A-Z0-9_]+)"
    bad = 0
}
function layerOf(path,    parts, n) {
    n = split(path, parts, "/")
    if (parts[1] == "platform")
        return n >= 3 ? "platform/" parts[2] : ""
    return n >= 2 ? parts[1] : ""
}
function known(layer) {
    return (layer in platform) || layer == "foundation" || layer == "loader" || (layer in subsystem)
}
function mayUse(from, to) {
    if (from == to || from == "loader")
        return 1
    if (from in platform)
        return index(platform[from], " " to " ") > 0 && (map == "" || linksTo(from, to))
    if (to in platform)
        return 1
    if (from == "foundation" || to == "loader")
        return 0
    if (to == "foundation")
        return 1
    return linksTo(from, to)
}
function linksTo(from, to) {
    return (from in linked) && index(linked[from], " " to " ") > 0
}
function report(what) {
    printf "%s:%d: %s\n", file, FNR, what
    bad = 1
}
FNR == 1 {
    file = substr(FILENAME, 3)
    layer = layerOf(file)
    above = !(layer in platform)
    if (!known(layer)) {
        report("folder \"" layer "\" has no place in the layering; give it one in scripts/check-layers.sh")
        nextfile
    }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    header = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", header)
    quoted = substr(header, 1, 1) == "\""
    header = substr(header, 2)
    sub(/[">].*$/, "", header)
    target = quoted ? layerOf(header) : ""
    if (known(target)) {
        if (!mayUse(layer, target))
            report(layer " may not include " header " (" target " is not below it)")
    } else if (above && header ~ systemHeader)
        report(layer " may not include the system header " header "; add a facility to platform/os")
    next
}
above && /^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)([ \t(!]|$)/ && $0 ~ platformMacro {
    report(layer " may not depend on the platform, processor or build features: " $0)
}
END { exit bad }
' "${files[@]}"
