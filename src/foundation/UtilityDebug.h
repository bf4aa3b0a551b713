#pragma once
// The older entry points of the debug log, kept for the library's callers; they add nothing to
// TDebug::log.

#include "foundation/Debug.h"

struct TUtilityDebug {
    // TDebug::log(msg, "").
    static void Debug(const String& msg);
    // TDebug::log(fmt, args, ""); a format that does not match its arguments raises
    // EConvertError and nothing is logged.
    static void Debug(const String& fmt, const TVarRecs& args);
    // TDebug::log(sender, exception, location). `showDialog` is accepted for the callers' sake:
    // no window is ever shown. Never raises.
    static void Debug(const TSender& sender, const Exception* exception, const String& location,
                      bool showDialog);
};
