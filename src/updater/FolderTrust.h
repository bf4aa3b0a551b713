#pragma once
// Whether the program folder may be trusted with the component: the loader downloads into it,
// installs into it and runs from it with its user's rights (the service with root's), so a
// folder or component that another user could change would run that user's code instead.

#include "platform/rtl/String.h"

#include <QStringList>

namespace vantu {

// Empty when `folder` and those of `componentFiles` (full names) that exist can be changed by no
// one but this user or root: owned by one of them, no write permission for group or others, no
// symbolic link. Otherwise, in Dutch, the first place that fails and why.
String UntrustedPlace(const String& folder, const QStringList& componentFiles);

} // namespace vantu
