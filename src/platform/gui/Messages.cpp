/*
 * Carries private window messages through Qt's event queue by mapping each message number to a
 * custom event type.
 */
#include "platform/gui/Messages.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <memory>

TMessageEvent::TMessageEvent(const TMessage& message)
    : QEvent(gui::MessageEventType(message.Msg)), message_(message) {}

TMessageEvent::~TMessageEvent() = default;

namespace gui {

QEvent::Type MessageEventType(unsigned msg) {
    // User is 1000 and MaxUser 65535, so the last number accepted is 1024 + 64535 = 65559.
    if (msg < WM_USER || msg - WM_USER > unsigned(QEvent::MaxUser - QEvent::User))
        throw ERangeError(
            QStringLiteral("Geen eigen venstermelding: $%1").arg(msg, 4, 16, QChar(u'0')));
    return QEvent::Type(QEvent::User + int(msg - WM_USER));
}

void PostMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam) {
    auto event = std::make_unique<TMessageEvent>(TMessage{msg, wParam, lParam, 0});
    // postEvent takes ownership and deletes the event after delivery.
    QCoreApplication::postEvent(target, event.release());
}

} // namespace gui
