#include "platform/gui/ScreenSaverIdle.h"

namespace gui {

// Built without the screen-saver extension: only the program's own input tells.
bool SessionIdleMilliseconds(quint32&) {
    return false;
}

} // namespace gui
