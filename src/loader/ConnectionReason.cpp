/*
 * Puts the connectivity result into Dutch words and builds the offline log entry around such a
 * reason.
 */
#include "loader/ConnectionReason.h"

String ConnectionReason(TestResultaatT result) {
    switch (result) {
    case TestResultaatT::trNietBeschikbaar:
        return QStringLiteral("Webserver niet beschikbaar");
    case TestResultaatT::trTimeout:
        return QStringLiteral("Timeout!");
    case TestResultaatT::trBeschikbaar:
        break;
    }
    // Reached for trBeschikbaar, and for a value outside the enumeration.
    return QStringLiteral("U bent online!");
}

String OfflineEntry(const String& reason) {
    return QStringLiteral("Er is momenteel geen internet verbinding beschikbaar, reden: [") +
           reason + u']';
}
