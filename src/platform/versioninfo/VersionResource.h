#pragma once
// Version resources: the VS_VERSIONINFO block of a program file, read from the resource section
// of a PE image or, for our own ELF programs, from the ELF section the build fills with the same
// structure, and looked up the way VerQueryValue does.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <array>

namespace os {

// The ELF section that carries a program's VS_VERSIONINFO block.
inline constexpr char VersionSectionName[] = ".kolva_version";

// The raw VS_VERSIONINFO block of `fileName`: from a PE image (PE32 or PE32+) the first
// RT_VERSION resource (first name, first language); from an ELF program the contents of
// VersionSectionName. Empty when the file is missing, unreadable, of another kind, has no
// version resource, or is truncated or malformed anywhere on the way. Never raises.
QByteArray ReadVersionResource(const String& fileName);

// Looks up `subBlock`, a path such as "\StringFileInfo\041304E4\FileVersion", in `block`. Every
// key along the path is compared without regard to case, and a string table only answers for
// its own language and code page (no other translation is tried). On success `value` is the
// node's text up to its terminating zero and the result is true; a path that names no node, or
// only the root, gives false and leaves `value` alone.
bool QueryVersionValue(const QByteArray& block, const String& subBlock, String& value);

// One string table of a version resource, keyed by language and code page in 8 hex digits
// ("041304E4" is Dutch in code page 1252, "040904E4" English), with its key/value pairs in order.
struct VersionStringTable {
    String languageCodePage;
    QList<QPair<String, String>> strings;
};

// What BuildVersionInfo writes. The version numbers go into VS_FIXEDFILEINFO, most significant
// part first (1.2.3.4 is {1, 2, 3, 4}).
struct VersionInfoContents {
    std::array<quint16, 4> fileVersion{};
    std::array<quint16, 4> productVersion{};
    QList<VersionStringTable> stringTables;
};

// A well-formed VS_VERSIONINFO block: VS_FIXEDFILEINFO, a StringFileInfo with the given tables,
// and a VarFileInfo\Translation listing each table's language and code page. Every node starts
// on a 32-bit boundary; string values count their terminating zero. Raises EConvertError for a
// table key that is not 8 hex digits and ERangeError when the block would exceed 64 KiB.
QByteArray BuildVersionInfo(const VersionInfoContents& contents);

// Parses "1", "1.2", "1.2.3" or "1.2.3.4" (missing parts are 0, each part 0..65535) into
// `version`; false for anything else.
bool ParseVersionNumber(const String& text, std::array<quint16, 4>& version);

} // namespace os
