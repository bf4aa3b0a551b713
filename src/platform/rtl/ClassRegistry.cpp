/*
 * Keeps a process-wide table from upper-case class name to class and constructor, and creates
 * objects from it. A mutex guards each access to the table. CreateInstance uses the registered
 * constructor or, where there is none, Qt's invokable constructors.
 */
#include "platform/rtl/ClassRegistry.h"

#include <QHash>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<String, std::pair<TClass, TVirtualConstructor>> classes; // by upper-case name
};

Registry& registry() {
    // Created on first use, so classes can be registered during static initialisation of other
    // sources.
    static Registry r;
    return r;
}

// Returns a copy, so the constructor runs after the lock is released and may itself use the
// registry. Holding the mutex would deadlock there.
TVirtualConstructor constructorOf(TClass cls) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& entry : std::as_const(r.classes))
        if (entry.first == cls)
            return entry.second;
    return {};
}

} // namespace

namespace rtl {

void RegisterClass(TClass cls, TVirtualConstructor constructor) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.insert(UpperCase(ClassName(cls)), {cls, std::move(constructor)});
}

void UnRegisterClass(TClass cls) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const String key = UpperCase(ClassName(cls));
    // The name may since have been registered for another class, whose entry must stay. An unknown
    // name yields a null class and removes nothing.
    if (r.classes.value(key).first == cls)
        r.classes.remove(key);
}

TClass GetClass(const String& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.value(UpperCase(name)).first;
}

TClass FindClass(const String& name) {
    if (TClass cls = GetClass(name))
        return cls;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}

QObject* CreateInstance(TClass cls, QObject* ownerOrCollection) {
    QObject* instance = nullptr;
    // A registered constructor that returns null leads to the exception below; the invokable ones
    // are not tried after it.
    if (const TVirtualConstructor constructor = constructorOf(cls)) {
        instance = constructor(ownerOrCollection);
    } else if (cls) {
        if (TCollection* collection = detail::AsCollection(ownerOrCollection))
            instance = cls->newInstance(Q_ARG(TCollection*, collection));
        TComponent* owner = detail::AsComponent(ownerOrCollection);
        // A null owner is passed when no argument was given. An argument that is no TComponent
        // goes on to the QObject* constructor instead of being dropped.
        if (!instance && (owner || !ownerOrCollection))
            instance = cls->newInstance(Q_ARG(TComponent*, owner));
        if (!instance)
            instance = cls->newInstance(Q_ARG(QObject*, ownerOrCollection));
    }
    if (!instance)
        throw EClassCreateError(QStringLiteral("Cannot create a %1 with a %2")
                                    .arg(ClassName(cls), ownerOrCollection
                                                             ? ClassName(ownerOrCollection)
                                                             : QStringLiteral("nil")));
    return instance;
}

namespace detail {
TCollection* AsCollection(QObject* object) {
    return qobject_cast<TCollection*>(object);
}
TComponent* AsComponent(QObject* object) {
    return qobject_cast<TComponent*>(object);
}
} // namespace detail

} // namespace rtl
