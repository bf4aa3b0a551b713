/*
 * Paints a captioned, bevelled panel and a picture, and turns left-button events on the picture
 * into handler calls. The setters store a value and ask for a repaint with update(), so the
 * drawing happens later, in paintEvent, from the stored fields.
 */
#include "platform/gui/ExtCtrls.h"

#include <QMouseEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : TControl<QWidget>(parent) {
    setAutoFillBackground(true);
    setContentsMargins(1, 1, 1, 1);
}

void TPanel::setCaption(const String& caption) {
    caption_ = caption;
    update();
}

void TPanel::setBevelOuter(TBevelCut bevel) {
    bevelOuter_ = bevel;
    const int width = bevel == TBevelCut::bvNone ? 0 : 1;
    setContentsMargins(width, width, width, width);
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!caption_.isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    if (bevelOuter_ == TBevelCut::bvNone)
        return;
    const QColor light = bevelOuter_ == TBevelCut::bvRaised ? clWhite : clGray;
    const QColor dark = bevelOuter_ == TBevelCut::bvRaised ? clGray : clWhite;
    const QRect r = rect();
    painter.setPen(light);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so this colour wins the two corner pixels that both pairs of lines share.
    painter.setPen(dark);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

TImage::TImage(QWidget* parent) : TControl<QWidget>(parent) {}

void TImage::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TImage::setStretch(bool value) {
    stretch_ = value;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (stretch_)
        painter.drawImage(rect(), picture_);
    else
        painter.drawImage(QPoint(0, 0), picture_);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts on release and only with the pointer still inside, so dragging off the
    // picture cancels it. In a double click Qt sends a second release after the double-click
    // event, so OnClick runs again after OnDblClick.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick(this);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}
