// TUtility's older entry points of the debug log.

#include "foundation/UtilityDebug.h"

void TUtilityDebug::Debug(const String& msg) {
    TDebug::log(msg, String());
}

void TUtilityDebug::Debug(const String& fmt, const TVarRecs& args) {
    TDebug::log(fmt, args, String());
}

void TUtilityDebug::Debug(const TSender& sender, const Exception* exception, const String& location,
                          bool /*showDialog*/) {
    TDebug::log(sender, exception, location);
}
