#pragma once
// The session's idle time as the display server counts it, across every program of the session.

#include <QtGlobal>

namespace gui {

// Milliseconds since the user's last input anywhere in the session, asked of the X server that
// DISPLAY names through its screen-saver extension. False when DISPLAY is empty, the server does
// not answer or lacks the extension, or the build has no screen-saver support (KOLVA_XSS off).
// Opens and closes its own connection per call.
bool SessionIdleMilliseconds(quint32& idle);

} // namespace gui
