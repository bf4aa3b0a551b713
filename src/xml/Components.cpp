/*
 * Tells components and controls apart from other objects, lists those an owner holds, and creates
 * new ones under an owner. Ownership is the Qt parent link throughout, so a created object is
 * handed over by parenting it.
 */
#include "platform/gui/Control.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Component.h"
#include "xml/Components_p.h"

#include <QWidget>
#include <memory>

namespace xml {

bool IsControl(const QObject* object) {
    return dynamic_cast<const TControlBase*>(object);
}

bool IsWinControl(const QObject* object) {
    return object && object->isWidgetType();
}

bool IsComponent(const QObject* object) {
    return qobject_cast<const TComponent*>(object) || IsControl(object);
}

QList<QObject*> OwnedComponents(const QObject* owner) {
    QList<QObject*> owned;
    if (owner)
        for (QObject* child : owner->children())
            if (IsComponent(child))
                owned.append(child);
    return owned;
}

QObject* CreateOwnedComponent(TClass cls, QObject* owner, const String& name) {
    rtl::ValidateComponentName(owner, nullptr, name);
    std::unique_ptr<QObject> made(rtl::CreateInstance(cls, owner));
    // CreateInstance may have parented the object already. If not, a widget needs a widget as
    // parent and a plain object a plain one, so a mixed pair raises and the unique_ptr deletes the
    // new object.
    if (made->parent() != owner) {
        if (made->isWidgetType() != IsWinControl(owner))
            throw EClassCreateError(QStringLiteral("Cannot create a %1 with a %2")
                                        .arg(rtl::ClassName(made.get()), rtl::ClassName(owner)));
        if (made->isWidgetType())
            static_cast<QWidget*>(made.get())->setParent(static_cast<QWidget*>(owner));
        else
            made->setParent(owner);
    }
    made->setObjectName(name);
    return made.release();
}

} // namespace xml
