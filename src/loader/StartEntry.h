#pragma once
// The entry every run of the loader writes first, so that the runs in one log can be told apart.

#include "platform/rtl/String.h"

// "Start van Kolva.exe v1.0.0.0 door gebruiker <name>, proces <pid>" and, when given, `how`
// after a comma ("zonder beeldscherm", "systeemdienst").
void LogStart(const String& how = String());
