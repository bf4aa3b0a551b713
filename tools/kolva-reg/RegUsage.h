#pragma once
// The help texts of kolva-reg: the whole program's, and each command's for "kolva-reg CMD /?".

#include "platform/rtl/String.h"

// The usage of `command` (query, add, delete, import, export; any case), or of the whole program
// when `command` is empty or not one of them.
String RegUsage(const String& command = {});

// True for the arguments that ask for help: /?, -? and --help.
bool IsHelpRequest(const String& argument);
