#pragma once
// TLabel: a line of text over its parent, transparent or on its own colour.

#include "platform/gui/Control.h"

#include <QLabel>

enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TControl<QLabel> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "StdCtrls")
public:
    explicit TLabel(QWidget* parent);

    String Caption() const { return text(); }
    void setCaption(const String& caption);

    // Auto-sized, the label takes the size of its text after every change of caption or font
    // (with word wrap only its height follows, its width stays).
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    // Transparent, the label paints only its text; otherwise it fills its rectangle with Color.
    bool Transparent() const { return !autoFillBackground(); }
    void setTransparent(bool value) { setAutoFillBackground(!value); }
    // Vertical placement of the text within the label.
    TTextLayout Layout() const { return layout_; }
    void setLayout(TTextLayout layout);
    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment alignment);
    bool WordWrap() const { return wordWrap(); }
    void setWordWrap(bool value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAlignment();
    void adjustSizeToText();
    bool autoSize_ = true;
    TTextLayout layout_ = TTextLayout::tlTop;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};
