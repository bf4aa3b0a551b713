// How long the user has been idle: the X server knows it for the whole session; without X the
// program can only tell from the input events it receives itself.

#include "foundation/UtilitySystem.h"
#include "platform/gui/ScreenSaverIdle.h"
#include "platform/os/TickCount.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>

namespace {

using os::TickCount;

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
    if (gui::SessionIdleMilliseconds(idle))
        return idle;
    return foundation::detail::IdleMilliseconds(TickCount(),
                                                LastInput().load(std::memory_order_relaxed));
}
