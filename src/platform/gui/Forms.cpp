/*
 * Implements a window whose flags, closing, private messages and placement follow the form's
 * stored settings. A close request from the window manager is refused as a Qt close and routed to
 * Close(), which asks Application whether this is the main form. Posted private messages are
 * unpacked and handed to Dispatch, while show and move events centre the window or pull it to an
 * edge.
 */
#include "platform/gui/Forms.h"

#include "platform/gui/Application.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

namespace {

// The position within `buffer` of an edge of `area` moved onto that edge.
int snapped(int position, int length, int areaStart, int areaLength, int buffer) {
    // With an area of 0 to 1920, buffer 10 and length 400, position 7 becomes 0 and 1515 becomes
    // 1520. A distance of exactly 10 is left alone, and the near edge wins if both qualify.
    if (std::abs(position - areaStart) < buffer)
        return areaStart;
    const int areaEnd = areaStart + areaLength;
    if (std::abs(position + length - areaEnd) < buffer)
        return areaEnd - length;
    return position;
}

} // namespace

TForm::TForm(QWidget* parent) : TControl<QWidget>(parent) {
    setAutoFillBackground(true);
    UpdateWindowFlags();
}

TForm::~TForm() = default;

void TForm::setClientWidth(int value) {
    resize(value, height());
    resized();
}

void TForm::setClientHeight(int value) {
    resize(width(), value);
    resized();
}

void TForm::setBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    UpdateWindowFlags();
}

void TForm::UpdateWindowFlags() {
    // A form inside a parent keeps its flags, as Qt::Window would make it a separate window.
    if (parentWidget())
        return;
    const bool ownButton = Application->MainForm() != this || Application->MainFormOnTaskBar();
    Qt::WindowFlags flags = ownButton ? Qt::Window : Qt::Tool;
    if (borderStyle_ == TFormBorderStyle::bsNone)
        flags |= Qt::FramelessWindowHint;
    else if (borderStyle_ == TFormBorderStyle::bsDialog)
        flags |= Qt::Dialog;
    // Qt hides a shown window whose flags are set, even to the same value.
    if (appliedFlags_ != flags) {
        appliedFlags_ = flags;
        setWindowFlags(flags);
    }
}

void TForm::Close() {
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        hide();
}

void TForm::Dispatch(TMessage&) {}

bool TForm::event(QEvent* event) {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) {
        if (auto* message = dynamic_cast<TMessageEvent*>(event)) {
            Dispatch(message->message());
            return true;
        }
    }
    return TControl<QWidget>::event(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    Close();
}

void TForm::showEvent(QShowEvent* event) {
    TControl<QWidget>::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and must not recentre one the user has moved.
    if (event->spontaneous() || position_ != TPosition::poScreenCenter || !screen())
        return;
    const QRect area = screen()->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TForm::moveEvent(QMoveEvent* event) {
    TControl<QWidget>::moveEvent(event);
    if (!screenSnap_ || snapping_ || !isWindow() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int x = snapped(frame.x(), frame.width(), area.x(), area.width(), snapBuffer_);
    const int y = snapped(frame.y(), frame.height(), area.y(), area.height(), snapBuffer_);
    if (x != frame.x() || y != frame.y()) {
        // move() can call moveEvent again before it returns; the flag keeps that nested call from
        // snapping.
        snapping_ = true;
        move(x, y);
        snapping_ = false;
    }
}
