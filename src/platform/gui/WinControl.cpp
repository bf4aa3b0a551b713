/*
 * Names a windowed control and lists its child controls by filtering Qt's list of children.
 */
#include "platform/gui/WinControl.h"

#include "platform/rtl/Component.h"

TWinControl::TWinControl(QWidget* AOwner) : TControl<QWidget>(AOwner) {}

TWinControl::~TWinControl() = default;

void TWinControl::setName(const String& name) {
    if (name == Name())
        return;
    // Checked before the change, so a refused name leaves the old one in place.
    rtl::ValidateComponentName(parent(), this, name);
    setObjectName(name);
}

int TWinControl::ControlCount() const {
    int count = 0;
    for (const QObject* child : children())
        count += dynamic_cast<const TControlBase*>(child) ? 1 : 0;
    return count;
}

QWidget* TWinControl::Controls(int index) const {
    // Advances on controls only, so other child objects in between do not shift the index.
    int i = 0;
    if (index >= 0)
        for (QObject* child : children())
            if (dynamic_cast<TControlBase*>(child) && i++ == index)
                return static_cast<QWidget*>(child);
    rtl::ListIndexError(index);
}
