#pragma once
// Starting files through the shell, and the texts of a file's version resource.

#include "platform/rtl/String.h"

enum TVersionInfo { viFileVersion, viCopyright, viDescription };

struct TUtilityStart {
    // Opens `fileName` the way the shell does (an executable file is started, another file goes
    // to the desktop's opener) with no parameters and no working folder. Returns the shell's
    // result: above 32 on success, otherwise its error code (2 file not found, 3 path not found,
    // 5 access denied, 31 no association). `visibility` is a show-window code; here it only
    // tells whether a started window should be shown.
    static quintptr WinExec(const String& fileName, int visibility);
    // The same, passing `params` as the parameter string.
    static quintptr WinExec(const String& fileName, const String& params, int visibility);
    // One text of the Dutch (041304E4) string table of the file's version resource; an empty or
    // blank `fileName` means the program itself. Empty when there is no such text.
    static String GetFileInfo(const String& fileName, TVersionInfo versionInfo);
};
