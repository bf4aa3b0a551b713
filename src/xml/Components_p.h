#pragma once
// How the mapper sees components: TComponent objects and the controls of platform/gui alike.
// Either kind is owned by its Qt parent and named by its object name; a control's owner, when it
// is a widget, is its parent control too.

#include "platform/rtl/TypInfo.h"

#include <QList>

namespace xml {

// A TComponent or a control (TControl of platform/gui).
bool IsComponent(const QObject* object);
bool IsControl(const QObject* object);
// A control that can hold other controls: any widget.
bool IsWinControl(const QObject* object);

// The components `owner` owns, in the order they were created.
QList<QObject*> OwnedComponents(const QObject* owner);

// A new component of the registered class `cls`, owned by `owner` and called `name`; a control
// owned by a windowed control gets it as its parent. Raises EComponentError when `name` is no
// identifier or already names one of the owner's components (nothing is left behind then), and
// EClassCreateError when the class cannot be created with that owner.
QObject* CreateOwnedComponent(TClass cls, QObject* owner, const String& name);

} // namespace xml
