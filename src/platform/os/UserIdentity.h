#pragma once
// Who this process runs as.

#include "platform/rtl/String.h"

namespace os {

// The login name of the user this process acts as (its effective user), as the user database
// holds it; empty when the database has no entry for that user.
String CurrentUserName();

} // namespace os
