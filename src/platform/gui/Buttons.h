#pragma once
// TSpeedButton: a small button that takes no focus; flat, it shows its edge only under the mouse.

#include "platform/gui/Control.h"

#include <QToolButton>

class TSpeedButton : public TControl<QToolButton> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Buttons")
public:
    explicit TSpeedButton(QWidget* parent);

    String Caption() const { return text(); }
    void setCaption(const String& caption) { setText(caption); }
    bool Flat() const { return autoRaise(); }
    void setFlat(bool value) { setAutoRaise(value); }

    // Runs OnClick as a click with the mouse would.
    void Click() { click(); }

    TNotifyEvent OnClick;
};
