#pragma once
// The registry of classes by name and their virtual constructors: a registered class is created
// from its name with an owner (components, controls) or a collection (collection items).
//
//     RegisterClass<TOrderLine>();     // a TCollectionItem taking its TCollection*
//     RegisterClass<TButtonPanel>();   // a TComponent taking its owner, or a widget its parent

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"

#include <functional>
#include <type_traits>

class QWidget;

KOLVA_DECLARE_EXCEPTION(EClassNotFound, Exception)
KOLVA_DECLARE_EXCEPTION(EClassCreateError, Exception)

// Creates an instance with its owner or collection (either may be none); null when the class
// cannot be created with that argument.
using TVirtualConstructor = std::function<QObject*(QObject* ownerOrCollection)>;

namespace rtl {

// Registers `cls` under its class name (a class registered again takes the new constructor).
void RegisterClass(TClass cls, TVirtualConstructor constructor);
void UnRegisterClass(TClass cls);

// The registered class of that name, letter case ignored; none when there is no such class.
TClass GetClass(const String& name);
// Likewise, raising EClassNotFound "Class %s not found".
TClass FindClass(const String& name);

// An instance of `cls` made by its registered constructor, or for a class registered without
// one by an invokable constructor taking (TCollection*), (TComponent*) or (QObject*). Raises
// EClassCreateError "Cannot create a %s with a %s" when neither can take the argument.
QObject* CreateInstance(TClass cls, QObject* ownerOrCollection);

namespace detail {
TCollection* AsCollection(QObject* object);
TComponent* AsComponent(QObject* object);

template <class T, class Widget = QWidget> QObject* Construct(QObject* arg) {
    if constexpr (std::is_base_of_v<Widget, T>) {
        static_assert(std::is_constructible_v<T, Widget*>, "a control takes its parent widget");
        return !arg || arg->isWidgetType() ? new T(static_cast<Widget*>(arg)) : nullptr;
    } else {
        if constexpr (std::is_constructible_v<T, TCollection*>)
            if (TCollection* collection = AsCollection(arg))
                return new T(collection);
        if constexpr (std::is_constructible_v<T, TComponent*>)
            if (TComponent* owner = AsComponent(arg); owner || !arg)
                return new T(owner);
        if constexpr (std::is_constructible_v<T, QObject*>)
            return new T(arg);
        if constexpr (std::is_default_constructible_v<T>)
            if (!arg)
                return new T();
        return nullptr;
    }
}
} // namespace detail

} // namespace rtl

// Registers the class T (declared with Q_OBJECT) with its own constructor.
template <class T> void RegisterClass() {
    rtl::RegisterClass(&T::staticMetaObject, &rtl::detail::Construct<T>);
}
