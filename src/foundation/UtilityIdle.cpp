// How long the user has been idle: the X server knows it for the whole session; without X the
// program can only tell from the input events it receives itself.

#include "foundation/UtilitySystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <ctime>

namespace {

// Milliseconds of a monotonic clock in 32 bits, wrapping like the tick count of Windows.
quint32 TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000);
}

std::atomic<quint32>& LastInput() {
    static std::atomic<quint32> tick{TickCount()};
    return tick;
}

class InputWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
            LastInput().store(TickCount(), std::memory_order_relaxed);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The X server's idle time, when DISPLAY names a server that answers and has the screen-saver
// extension. Defined last: the X headers take names such as KeyPress for macros.
bool XIdleTime(quint32& idle);

// Watches every event of the application object from the moment it is made; the watcher is
// its child and goes with it.
void WatchInput() {
    LastInput().store(TickCount(), std::memory_order_relaxed);
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new InputWatcher(app));
}
Q_COREAPP_STARTUP_FUNCTION(WatchInput)

} // namespace

quint32 foundation::detail::IdleMilliseconds(quint32 tickCount, quint32 lastInput) {
    if (tickCount >= lastInput)
        return tickCount - lastInput;
    return tickCount + (4294967295u - lastInput);
}

quint32 TUtilitySystem::UserIdleTime() {
    quint32 idle = 0;
    if (XIdleTime(idle))
        return idle;
    return foundation::detail::IdleMilliseconds(TickCount(),
                                                LastInput().load(std::memory_order_relaxed));
}

#ifdef KOLVA_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace {

#ifdef KOLVA_HAVE_XSS
bool XIdleTime(quint32& idle) {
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
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
                idle = quint32(info->idle);
                known = true;
            }
            XFree(info);
        }
    }
    XCloseDisplay(display);
    return known;
}
#else
bool XIdleTime(quint32&) {
    return false;
}
#endif

} // namespace
