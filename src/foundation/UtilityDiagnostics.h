#pragma once
// Machine identity and the size bound of log files.

#include "platform/rtl/String.h"

struct TUtilityDiagnostics {
    // The computer's short name: the host name's first label, upper case, at most 15 characters;
    // empty when the system can't give it.
    static String GetMachineName();
    // When `fileName` is larger than `maxSize` bytes, renames it aside to "YYMMDD-name.ext" in
    // the same folder (today's date). An existing archive of that name is never replaced: the
    // file then stays where it is. Nothing is reported.
    static void CheckFileOverflow(const String& fileName, int maxSize);
};
