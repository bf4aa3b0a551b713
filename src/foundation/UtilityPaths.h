#pragma once
// Where the program is installed and how it was started: folders, switches and file sizes.

#include "platform/rtl/String.h"

struct TUtilityPaths {
    // Full file name of the program's own executable, without a "\\?\" long-path prefix.
    static String AppPath();
    // The folder of AppPath, ending in PathDelim.
    static String AppRoot();
    // AppRoot cut in front of the first "EXE" in it (compared in upper case); AppRoot when absent.
    static String OutputRoot();
    // AppRoot cut in front of the first "OUTPUT" in it (compared in upper case); AppRoot when
    // absent.
    static String KolvaRoot();
    // `path` with its "." and ".." segments resolved; `path` unchanged when that fails (a result
    // longer than the system's path limit).
    static String CanonicalizePath(const String& path);
    // True when the command line holds "/" + `param` anywhere, compared in upper case as a
    // substring of the arguments joined by blanks ("/NOUPDATEX" satisfies "noupdate").
    static bool HasParameter(const String& param);
    // Size in bytes of the first directory entry matching `fileName` (a search pattern, so a
    // folder gives 0 and wildcards match); -1 when nothing matches. The full 64-bit size: a
    // caller that wants the low 32 bits, as Windows' 32-bit size reads, cuts it itself.
    static qint64 GetFileSize(const String& fileName);
};

namespace foundation::detail {
// The rules behind AppPath, OutputRoot, KolvaRoot and HasParameter, on given inputs.
String StripLongPathPrefix(const String& path);
String CutBefore(const String& root, const String& marker);
bool CommandLineHasParameter(const QStringList& arguments, const String& param);
} // namespace foundation::detail
