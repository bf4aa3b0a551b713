// The framed exception report of the debug log.

#include "foundation/Debug.h"

namespace {

// The environment section. Like the exception section it writes nothing: the report marks the
// place in the log, and its every line already names time, module, thread, machine and caller.
void writeEnvironmentReport(const String& /*location*/) {}

} // namespace

void TDebug::log(const TSender& sender, const Exception* exception, const String& location) {
    log(QStringLiteral("====[ Exception report ]") + String(32, u'='), location);
    log(QStringLiteral("Environment details:"), location);
    writeEnvironmentReport(location);
    log(QStringLiteral("Exception details:"), location);
    writeExceptionReport(sender, exception, location);
    log(String(56, u'='), location);
    log(String(), location);
}

void TDebug::writeExceptionReport(const TSender& /*sender*/, const Exception* /*exception*/,
                                  const String& /*location*/) {}
