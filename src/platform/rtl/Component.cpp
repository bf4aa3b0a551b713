/*
 * Builds ownership and naming on Qt's parent-child tree: no separate list of components is kept,
 * so counting, indexing and searching walk children() and skip those that are no TComponent. A new
 * name and an inserted component both pass ValidateComponentName before anything changes, so a
 * refusal leaves the tree as it was.
 */
#include "platform/rtl/Component.h"

#include <memory>

TComponent::TComponent(QObject* AOwner) : TPersistent(AOwner) {}

// The count is taken anew each round, since a component's destructor may free or move others here.
TComponent::~TComponent() {
    // Owned components go first, while this object is still whole for their destructors.
    for (int count = ComponentCount(); count > 0; count = ComponentCount())
        std::unique_ptr<TComponent> owned(Components(count - 1));
}

void TComponent::setName(const String& name) {
    if (name == Name())
        return;
    rtl::ValidateComponentName(Owner(), this, name);
    setObjectName(name);
}

int TComponent::ComponentCount() const {
    int count = 0;
    for (const QObject* child : children())
        count += qobject_cast<const TComponent*>(child) ? 1 : 0;
    return count;
}

TComponent* TComponent::Components(int index) const {
    int i = 0;
    // i advances only on components: with children timer, A and B, index 1 gives B. A negative
    // index goes straight to the error.
    if (index >= 0)
        for (QObject* child : children())
            if (auto* component = qobject_cast<TComponent*>(child); component && i++ == index)
                return component;
    rtl::ListIndexError(index);
}

TComponent* TComponent::FindComponent(const String& name) const {
    // Unnamed components would otherwise match an empty name.
    if (name.isEmpty())
        return nullptr;
    for (QObject* child : children())
        if (auto* component = qobject_cast<TComponent*>(child);
            component && component->Name().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component)
        return;
    rtl::ValidateComponentName(this, component, component->Name());
    component->setParent(this);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (component && component->parent() == this)
        component->setParent(nullptr);
}

namespace rtl {

bool IsValidIdent(const String& name) {
    const auto letter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    };
    if (name.isEmpty() || !letter(name[0]))
        return false;
    for (QChar c : name)
        if (!letter(c) && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

void ValidateComponentName(const QObject* owner, const QObject* self, const String& name) {
    if (name.isEmpty())
        return;
    if (!IsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (!owner)
        return;
    // Every child counts here, component or not; self is left out, so that a name can change in
    // case alone.
    for (const QObject* sibling : owner->children())
        if (sibling != self && sibling->objectName().compare(name, Qt::CaseInsensitive) == 0)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(name));
}

} // namespace rtl
