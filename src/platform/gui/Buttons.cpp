/*
 * Forwards Qt's clicked signal to OnClick, skipping it when no handler is assigned.
 */
#include "platform/gui/Buttons.h"

TSpeedButton::TSpeedButton(QWidget* parent) : TControl<QToolButton>(parent) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}
