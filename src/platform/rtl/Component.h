#pragma once
// TComponent: a persistent object with an owner and a name. The owner is the Qt parent: it
// destroys what it owns, last created first, before anything else of it is torn down.

#include "platform/rtl/Persistent.h"
#include "platform/rtl/TypInfo.h"

KOLVA_DECLARE_EXCEPTION(EComponentError, Exception)

class TComponent : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
    Q_PROPERTY(QString Name READ Name WRITE setName)
public:
    // `AOwner` (any object; a form, say) takes ownership; none leaves it to the caller.
    Q_INVOKABLE explicit TComponent(QObject* AOwner = nullptr);
    ~TComponent() override;

    QObject* Owner() const { return parent(); }

    // The name, unique among the owner's children without regard to case; empty is allowed.
    // Raises EComponentError "'%s' is not a valid component name" for text that is no
    // identifier, and "A component named %s already exists" for a name a sibling has.
    String Name() const { return objectName(); }
    void setName(const String& name);

    // The components this one owns, in the order they were created or inserted.
    int ComponentCount() const;
    TComponent* Components(int index) const; // EListError outside 0..count-1
    // The owned component with that name (case ignored), or none.
    TComponent* FindComponent(const String& name) const;

    // Takes `component` over from its previous owner (the last in the order), or gives it up.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
};

namespace rtl {

// Checks that `name` may name a child of `owner` other than `self`; raises as setName.
void ValidateComponentName(const QObject* owner, const QObject* self, const String& name);

// Whether `name` is an identifier: a letter or "_", then letters, digits and "_" (ASCII).
bool IsValidIdent(const String& name);

} // namespace rtl
