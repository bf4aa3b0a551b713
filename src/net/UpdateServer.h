#pragma once
// The update web server's base address: scheme and host, without a trailing slash, e.g.
// "http://update.tamsolve.nl". Shared by the connectivity test and the component update.

#include "platform/rtl/String.h"

// What the system ships with when the administrator has set nothing.
inline constexpr char kUpdateServerDefault[] = "http://update.tamsolve.nl";

// The setting UpdateServer (REG_SZ under HKLM\SOFTWARE\tamsolve\kolva\), read afresh on every
// call, blanks and trailing slashes removed; the shipped default when it is absent or blank.
// Never raises.
String UpdateServerBase();
