#pragma once
// Private window messages carried by the Qt event queue.

#include <QEvent>
#include <QObject>

inline constexpr unsigned WM_USER = 0x0400;

// A window message with its two parameters, and the result its handler may set.
struct TMessage {
    unsigned Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// A private message (WM_USER and above) as a Qt event of type QEvent::User + (Msg - WM_USER).
class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message);
    ~TMessageEvent() override;
    TMessage& message() { return message_; }

private:
    TMessage message_;
};

namespace gui {

// The event type that carries the private message `msg`: QEvent::User + (msg - WM_USER).
// Raises ERangeError for a number outside WM_USER .. WM_USER + (MaxUser - User).
QEvent::Type MessageEventType(unsigned msg);

// Puts the message at the end of `target`'s queue and returns at once; the target handles it
// when the message loop reaches it (a TForm through Dispatch). The queue owns the message;
// one posted to an object that is destroyed first is dropped. Raises as MessageEventType.
void PostMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam);

} // namespace gui
