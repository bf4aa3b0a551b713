/*
 * Keeps controls placed as their parents resize, and lets font and colour fall back to the
 * parent's. SetBounds and setAnchors record the gaps to the parent's right and bottom edges;
 * parentResized turns them back into geometry, then calls resized, which passes the change on to
 * direct child controls and so down the tree. Font and Color climb the other way until a control
 * has its own value.
 */
#include "platform/gui/Control.h"

#include <QPalette>

namespace {

const TControlBase* parentControl(const QWidget& widget) {
    // Null without a parent or when the parent is a plain widget, which ends the climb at the
    // defaults.
    return dynamic_cast<const TControlBase*>(widget.parentWidget());
}

} // namespace

void TControlBase::SetBounds(int left, int top, int width, int height) {
    widget_.setGeometry(left, top, width, height);
    // Must follow setGeometry, because the gaps are measured from the new position.
    rememberGaps();
    resized();
}

void TControlBase::resized() {
    for (QObject* child : widget_.children())
        if (auto* control = dynamic_cast<TControlBase*>(child))
            control->parentResized();
}

void TControlBase::setAnchors(TAnchors anchors) {
    anchors_ = anchors;
    rememberGaps();
}

void TControlBase::setAlign(TAlign align) {
    align_ = align;
    parentResized();
}

void TControlBase::rememberGaps() {
    if (const QWidget* parent = widget_.parentWidget()) {
        rightGap_ = parent->width() - (widget_.x() + widget_.width());
        bottomGap_ = parent->height() - (widget_.y() + widget_.height());
    }
}

void TControlBase::parentResized() {
    const QWidget* parent = widget_.parentWidget();
    if (!parent)
        return;
    if (align_ == TAlign::alClient) {
        widget_.setGeometry(parent->contentsRect());
        resized();
        return;
    }
    QRect r = widget_.geometry();
    if (anchors_ & akRight) {
        // QRect's right edge is x + width - 1, hence the -1. At x 150, width 40 in a parent 200
        // wide, the gap is 10; at parent width 300 the right edge becomes 289, giving width 140
        // when stretched or x 250 when moved.
        if (anchors_ & akLeft)
            r.setRight(parent->width() - rightGap_ - 1);
        else
            r.moveRight(parent->width() - rightGap_ - 1);
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop)
            r.setBottom(parent->height() - bottomGap_ - 1);
        else
            r.moveBottom(parent->height() - bottomGap_ - 1);
    }
    widget_.setGeometry(r);
    resized();
}

TFont TControlBase::Font() const {
    if (font_)
        return *font_;
    if (const TControlBase* parent = parentControl(widget_))
        return parent->Font();
    return TFont{};
}

void TControlBase::setFont(const TFont& font) {
    font_ = font;
    widget_.setFont(font.toQFont());
    QPalette palette = widget_.palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, font.Color);
    widget_.setPalette(palette);
}

TColor TControlBase::Color() const {
    if (color_)
        return *color_;
    if (const TControlBase* parent = parentControl(widget_))
        return parent->Color();
    return clBtnFace();
}

void TControlBase::setColor(const TColor& color) {
    color_ = color;
    QPalette palette = widget_.palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    widget_.setPalette(palette);
}
