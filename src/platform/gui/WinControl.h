#pragma once
// TWinControl: a windowed control that holds other controls, a plain widget with its name and
// bounds published so that it can be written to and read from text by its properties.

#include "platform/gui/Control.h"
#include "platform/rtl/String.h"

class TWinControl : public TControl<QWidget> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Controls")
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
public:
    // `AOwner` is the parent control and owns this one; none makes a top-level window.
    Q_INVOKABLE explicit TWinControl(QWidget* AOwner = nullptr);
    ~TWinControl() override;

    // The name, unique among the parent's children; raises EComponentError as TComponent does.
    String Name() const { return objectName(); }
    void setName(const String& name);

    // The child controls, in the order they were added (EListError outside 0..count-1).
    int ControlCount() const;
    QWidget* Controls(int index) const;
};
