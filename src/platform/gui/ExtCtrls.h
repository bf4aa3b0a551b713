#pragma once
// TPanel, a raised area that holds other controls, and TImage, a picture on the window.

#include "platform/gui/Control.h"

#include <QImage>
#include <QWidget>

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl<QWidget> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ExtCtrls")
public:
    explicit TPanel(QWidget* parent);

    String Caption() const { return caption_; }
    void setCaption(const String& caption);
    // The outer bevel is one pixel wide; controls aligned to the client area lie inside it.
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TBevelCut bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    String caption_;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};

class TImage : public TControl<QWidget> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ExtCtrls")
public:
    explicit TImage(QWidget* parent);

    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // Stretched, the picture is scaled to the control; otherwise drawn at its size from the top
    // left.
    bool Stretch() const { return stretch_; }
    void setStretch(bool value);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    bool stretch_ = false;
};
