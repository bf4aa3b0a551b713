#pragma once
// Whether an X display answers, asked before Qt tries it: Qt's X11 platform aborts the program
// when the display it is given refuses, and waits for good on one that never answers.

#include <QByteArray>
#include <chrono>

namespace gui {

// True when the X server that `display` names (as in DISPLAY, e.g. ":0") completes the
// connection handshake within `bound`, with the authorisation of XAUTHORITY as Xlib would use
// it. A server that has not answered by then counts as absent; the attempt is left to finish on
// its own thread, which ends with the program at the latest.
bool XDisplayAnswers(const QByteArray& display, std::chrono::milliseconds bound);

} // namespace gui
