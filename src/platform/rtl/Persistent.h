#pragma once
// TPersistent: the reflectable base class. Its descendants' Q_PROPERTY declarations are their
// published properties (TypInfo.h), read and written by name as text (PropValue.h).

#include "platform/rtl/String.h"

#include <QObject>

class TPersistent : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
public:
    Q_INVOKABLE explicit TPersistent(QObject* parent = nullptr);
    ~TPersistent() override;

    // The class name without namespace, as the system names classes ("TOrder").
    String ClassName() const;

    // Copies the state of `source` into this object. The base accepts no source and raises
    // EConvertError "Cannot assign a %s to a %s" (the source's class or nil, then this class).
    virtual void Assign(const TPersistent* source);

protected:
    // Lets a source that knows the destination's class copy itself into it; raises as Assign.
    virtual void AssignTo(TPersistent* destination) const;
};
