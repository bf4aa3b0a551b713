#pragma once
// The loader's own words for the connectivity test's answer, shared by the window's start-up
// sequence and the system service's run.

#include "net/u_InternetTester.h"
#include "platform/rtl/String.h"

// "Webserver niet beschikbaar", "Timeout!" or "U bent online!".
String ConnectionReason(TestResultaatT result);

// The log entry of a start that found no reachable server, for the reason text `reason`.
String OfflineEntry(const String& reason);
