#pragma once
// TControl: what every control of the system's windows shares, laid over a Qt widget: bounds
// relative to the parent, anchors, client alignment, font and colour with the parent's as default.

#include "platform/gui/Graphics.h"

#include <QEvent>
#include <QWidget>
#include <functional>
#include <optional>

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum class TAlign { alNone, alClient };

// An event handler: the control that raised it is the sender. An unassigned event is skipped.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The state and behaviour behind TControl, free of the widget class it decorates.
class TControlBase {
public:
    explicit TControlBase(QWidget& widget) : widget_(widget) {}
    virtual ~TControlBase() = default;
    TControlBase(const TControlBase&) = delete;
    TControlBase& operator=(const TControlBase&) = delete;

    int Left() const { return widget_.x(); }
    int Top() const { return widget_.y(); }
    int Width() const { return widget_.width(); }
    int Height() const { return widget_.height(); }
    void setLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void setTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void setWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void setHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    // Places the control; anchored sides keep their new distance to the parent's edges.
    virtual void SetBounds(int left, int top, int width, int height);

    // Anchored to the right or bottom, a control follows that edge of its parent when the
    // parent is resized; anchored to both opposite sides, it stretches. Default: left and top.
    TAnchors Anchors() const { return anchors_; }
    void setAnchors(TAnchors anchors);
    // alClient makes the control fill its parent's client area, now and after every resize.
    TAlign Align() const { return align_; }
    void setAlign(TAlign align);

    // Visible as the control's own setting, whether or not its window is shown.
    bool Visible() const { return !widget_.isHidden(); }

    // The control's own font, or its parent's when it has none (parent font).
    TFont Font() const;
    void setFont(const TFont& font);
    // The background colour, or the parent's (parent colour).
    TColor Color() const;
    void setColor(const TColor& color);

protected:
    // Re-applies anchors and alignment after the parent widget has been resized.
    void parentResized();
    // Lets the child controls follow a new size of this one. Qt reports the resize of a hidden
    // widget only when it is shown; the system's controls follow at once.
    void resized();
    QWidget& widget_;

private:
    void rememberGaps();
    TAnchors anchors_ = akLeft | akTop;
    TAlign align_ = TAlign::alNone;
    int rightGap_ = 0;
    int bottomGap_ = 0;
    std::optional<TFont> font_;
    std::optional<TColor> color_;
};

// A Qt widget class dressed as a control of the system: `QtWidget` does the drawing.
template <class QtWidget> class TControl : public QtWidget, public TControlBase {
public:
    explicit TControl(QWidget* parent)
        : QtWidget(parent), TControlBase(static_cast<QWidget&>(*this)) {
        if (parent)
            parent->installEventFilter(this);
    }

    using QtWidget::setFont;
    using TControlBase::setFont;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == this->parentWidget() && event->type() == QEvent::Resize)
            parentResized();
        return QtWidget::eventFilter(watched, event);
    }
};
