/*
 * Keeps a QLabel's size and text placement in step with the label's own settings. Changes of
 * caption, font, wrapping or auto-size pass through adjustSizeToText, while layout and alignment
 * are merged by applyAlignment.
 */
#include "platform/gui/StdCtrls.h"

#include <QFontMetrics>

TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent) {
    // Captions are shown literally; by default Qt guesses from the content whether to render rich
    // text.
    setTextFormat(Qt::PlainText);
    setMargin(0);
    setIndent(0);
    applyAlignment();
}

void TLabel::setCaption(const String& caption) {
    setText(caption);
    adjustSizeToText();
}

void TLabel::setAutoSize(bool value) {
    autoSize_ = value;
    adjustSizeToText();
}

void TLabel::setLayout(TTextLayout layout) {
    layout_ = layout;
    applyAlignment();
}

void TLabel::setAlignment(TAlignment alignment) {
    alignment_ = alignment;
    applyAlignment();
}

void TLabel::setWordWrap(bool value) {
    QLabel::setWordWrap(value);
    adjustSizeToText();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSizeToText();
}

void TLabel::applyAlignment() {
    Qt::Alignment a;
    switch (alignment_) {
    case TAlignment::taLeftJustify:
        a = Qt::AlignLeft;
        break;
    case TAlignment::taRightJustify:
        a = Qt::AlignRight;
        break;
    case TAlignment::taCenter:
        a = Qt::AlignHCenter;
        break;
    }
    switch (layout_) {
    case TTextLayout::tlTop:
        a |= Qt::AlignTop;
        break;
    case TTextLayout::tlCenter:
        a |= Qt::AlignVCenter;
        break;
    case TTextLayout::tlBottom:
        a |= Qt::AlignBottom;
        break;
    }
    // Qt keeps both directions in one value, so a change of either rebuilds both, or the other
    // would be lost.
    QLabel::setAlignment(a);
}

void TLabel::adjustSizeToText() {
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    if (wordWrap()) {
        // The height of 0 is no limit: the text wraps at the current width and the result grows to
        // the height it needs.
        const QRect r = metrics.boundingRect(QRect(0, 0, Width(), 0), Qt::TextWordWrap, text());
        SetBounds(Left(), Top(), Width(), r.height());
    } else {
        SetBounds(Left(), Top(), metrics.horizontalAdvance(text()), metrics.height());
    }
}
