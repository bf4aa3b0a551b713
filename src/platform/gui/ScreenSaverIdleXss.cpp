/*
 * Asks the X server for the session's idle time over a short-lived connection.
 */
#include "platform/gui/ScreenSaverIdle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace gui {

bool SessionIdleMilliseconds(quint32& idle) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool known = false;
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
            // The caller's idle is written only when this query succeeds; on every other path it
            // keeps its value.
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
                idle = quint32(info->idle);
                known = true;
            }
            // Memory from Xlib must go back through XFree.
            XFree(info);
        }
    }
    XCloseDisplay(display);
    return known;
}

} // namespace gui
