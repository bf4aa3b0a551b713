#pragma once
// Dutch texts for what goes wrong with files and connections, for the log and the tools'
// messages: the C library and Qt word their errors in English (or in the locale's language), and
// an administrator reads Dutch everywhere else.

#include "platform/rtl/String.h"

class QFileDevice;

namespace os {

// The cause behind a system error number, in Dutch ("geen toegang" for EACCES, "verbinding
// geweigerd" for ECONNREFUSED); a number without a Dutch text gives "systeemfout <number>" with
// the C library's text in parentheses, so that nothing is lost.
String ErrnoText(int error);

// Why the last operation on `file` failed, in Dutch: the cause Qt reported ("de schijf is vol"),
// or the meaning of a text Qt words itself ("het doelbestand bestaat al"). A text without a
// Dutch counterpart follows the kind of failure in parentheses, so that nothing is lost:
// "kopiëren mislukt (...)". Empty when `file` reports no error.
String FileErrorText(const QFileDevice& file);

} // namespace os
