/*
 * Reads and writes an object's properties as text, by name or by index. SetRTTIObject binds a
 * target: it takes the property list of the target's class from ListingOf, which accessors share,
 * and reads the target's object properties into a list of its own. GetValue resolves a dotted name
 * one level at a time through a nested accessor that is rebound to the child object. The outer_
 * links between those accessors show when an object is met again further down.
 */
#include "xml/PropAccess.h"

#include "platform/gui/MessageBox.h"
#include "xml/Components_p.h"

#include <QCoreApplication>
#include <QHash>
#include <mutex>

namespace {

constexpr qsizetype MaxNameLength = 255;

// Linear search that ignores case and gives the first match, or -1 when there is none.
template <class List> qsizetype findKey(const List& list, const String& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    return -1;
}

template <class List> void checkIndex(const List& list, int index) {
    if (index < 0 || size_t(index) >= list.size())
        rtl::ListIndexError(index);
}

} // namespace

// The properties of one class, limited to the requested kinds, with upper-cased names as keys. It
// is shared as const, so it must not hold anything that belongs to a single target.
struct TPropAccessor::Listing {
    String className;
    std::vector<std::pair<String, TPropInfo>> props;
};

// Builds the listing on the first request for a class and kind mask and returns that same one
// afterwards. The lock is held while building, so two threads cannot both fill an entry.
std::shared_ptr<const TPropAccessor::Listing> TPropAccessor::ListingOf(const QMetaObject* cls,
                                                                       TTypeKinds kinds) {
    static std::mutex mutex;
    static QHash<std::pair<const QMetaObject*, quint32>, std::shared_ptr<const Listing>> made;
    const std::pair key(cls, kinds.Mask());
    std::lock_guard lock(mutex);
    auto& listing = made[key];
    if (!listing) {
        auto fresh = std::make_shared<Listing>();
        fresh->className = rtl::ClassName(cls);
        for (const TPropInfo& p : rtl::GetPropList(cls))
            if (kinds.Contains(p.Kind))
                fresh->props.emplace_back(rtl::UpperCase(p.Name), p);
        listing = std::move(fresh);
    }
    return listing;
}

TPropAccessor::TPropAccessor() = default;

TPropAccessor::~TPropAccessor() {
    clearLists();
    if (nestedCache_)
        nestedCache_->SetRTTIObject(nullptr);
}

// Leaves target_ alone: callers that unbind or rebind set it themselves.
void TPropAccessor::clearLists() {
    objs_.clear();
    listing_.reset();
    repeated_ = false;
}

// Looks at the enclosing accessors only, not at this one. If A has a child B whose property leads
// back to A, the accessor bound to that second A finds the first one two steps out.
bool TPropAccessor::onPath(const QObject* target) const {
    for (const TPropAccessor* a = outer_; a; a = a->outer_)
        if (a->target_ == target)
            return true;
    return false;
}

// metaObject() is virtual, so a descendant gets a nested accessor of its own class. newInstance
// gives null unless that class has a Q_INVOKABLE constructor without arguments.
std::unique_ptr<TPropAccessor> TPropAccessor::NewInstance() const {
    QObject* made = metaObject()->newInstance();
    auto* accessor = qobject_cast<TPropAccessor*>(made);
    if (!accessor) {
        std::unique_ptr<QObject> discard(made);
        throw Exception(QStringLiteral("%1 has no invokable default constructor").arg(ClassName()));
    }
    return std::unique_ptr<TPropAccessor>(accessor);
}

void TPropAccessor::SetRTTIObject(QObject* target) {
    tagClassType_ = QStringLiteral("nil");
    if (!target) {
        if (tagName_.isEmpty())
            tagName_ = QStringLiteral("NULL");
        // Unbinding lets go of the old target and its lists: the target may be gone next.
        clearLists();
        target_ = nullptr;
        return;
    }
    // A tag name that is already set is kept. Otherwise a component gives its object name, and
    // another object its class name without the first character: TFont becomes Font.
    if (tagName_.isEmpty())
        tagName_ = xml::IsComponent(target) ? target->objectName() : rtl::ClassName(target).mid(1);
    // The listing and the nested accessor are obtained before anything is cleared, so if either
    // raises, the old target and its lists still stand.
    auto listing = ListingOf(target->metaObject(), findTypes_);
    tagClassType_ = listing->className;
    ensureNestedCache();
    clearLists();
    target_ = target;
    // A repeated target stays bound but gets no lists, so propertyCount() is 0 and a walk through
    // the children ends here instead of circling forever.
    if (onPath(target)) {
        repeated_ = true;
        return;
    }
    // Child objects are read once, at binding; a property that is pointed at another object later
    // shows its new value only after rebinding.
    for (const auto& [key, p] : listing->props)
        if (p.Kind == tkClass)
            objs_.emplace_back(key, rtl::GetObjectProp(target, p));
    listing_ = std::move(listing);
}

int TPropAccessor::propertyCount() const {
    return listing_ ? int(listing_->props.size()) : 0;
}

String TPropAccessor::propertynames(int index) const {
    return listed(index).first;
}

// Without a listing the empty vector stands in, so every index raises the list index error.
const std::pair<String, TPropInfo>& TPropAccessor::listed(int index) const {
    static const std::vector<std::pair<String, TPropInfo>> none;
    const auto& props = listing_ ? listing_->props : none;
    checkIndex(props, index);
    return props[size_t(index)];
}

TTypeKind TPropAccessor::propertyTypes(int index) const {
    return PropInfo(index).Kind;
}

String TPropAccessor::propertyVarTypes(int index) const {
    return PropInfo(index).TypeName;
}

const TPropInfo& TPropAccessor::PropInfo(int index) const {
    return listed(index).second;
}

int TPropAccessor::indexof(const String& name) const {
    return listing_ ? int(findKey(listing_->props, name)) : -1;
}

String TPropAccessor::ChildObjectName(int index) const {
    checkIndex(objs_, index);
    return objs_[size_t(index)].first;
}

QObject* TPropAccessor::ChildObject(const String& name) const {
    const qsizetype i = findKey(objs_, name);
    return i < 0 ? nullptr : objs_[size_t(i)].second.data();
}

void TPropAccessor::ensureNestedCache() {
    // FindTypes is copied here only: a later change does not reach an existing NestedCache.
    if (!nestedCache_) {
        nestedCache_ = NewInstance();
        nestedCache_->findTypes_ = findTypes_;
        // A plain back pointer is enough, because this accessor owns the nested one.
        nestedCache_->outer_ = this;
    }
}

// The one nested accessor is reused, so the returned reference describes `target` only until the
// next call.
TPropAccessor& TPropAccessor::BindNested(QObject* target) {
    ensureNestedCache();
    nestedCache_->SetRTTIObject(target);
    return *nestedCache_;
}

// For "Font.Color" the dot is at 5 when counted from 1: left(4) gives "Font", and mid(5) passes
// "Color" to the nested accessor. An unknown or null child gives an empty text. A name that starts
// with a dot is looked up whole.
String TPropAccessor::GetValue(const String& fieldName) {
    if (!target_)
        return String();
    const String name = fieldName.left(MaxNameLength);
    const qsizetype dot = name.indexOf(u'.') + 1; // 1-based, 0 when there is none
    if (dot <= 1)
        return rtl::GetPropText(target_, name);
    const qsizetype i = findKey(objs_, name.left(dot - 1));
    if (i < 0)
        return String();
    return BindNested(objs_[size_t(i)].second).GetValue(name.mid(dot));
}

// Unlike GetValue, this does not split a dotted name; the name goes to the target as it is.
void TPropAccessor::SetValue(const String& fieldName, const String& value) {
    if (!target_)
        return;
    const String name = fieldName.left(MaxNameLength);
    if (!value.isEmpty())
        return rtl::SetPropText(target_, name, value);
    assign(rtl::GetPropInfo(target_, name), name, value);
}

void TPropAccessor::SetListedValue(int index, const String& value) {
    if (target_)
        assign(PropInfo(index), propertynames(index), value);
}

// An empty text resets the property: an enumeration gets ordinal 0 and a set becomes "[]". For
// other kinds the empty text itself is tried, and an Exception is shown in a message box instead
// of reaching the caller. Failures with a non-empty value do reach the caller.
void TPropAccessor::assign(const TPropInfo& p, const String& name, const String& value) {
    if (!value.isEmpty())
        return rtl::SetPropText(target_, p, value);
    i_ = p.Kind;
    if (p.Kind == tkEnumeration)
        return rtl::SetPropOrdinal(target_, p, 0);
    if (p.Kind == tkSet)
        return rtl::SetPropText(target_, p, QStringLiteral("[]"));
    try {
        rtl::SetPropText(target_, p, value);
    } catch (const Exception& e) {
        gui::MessageBox(QStringLiteral("%1: %2\r\nError setting %3 on %4")
                            .arg(e.ClassName(), e.Message(), name, rtl::ClassName(target_)),
                        QCoreApplication::applicationName(), MB_OK);
    }
}

TMethod TPropAccessor::GetMethod(const String& fieldName) const {
    return rtl::GetMethodProp(target_, rtl::GetPropInfo(target_, fieldName));
}

void TPropAccessor::SetMethod(const String& fieldName, const TMethod& method) {
    rtl::SetMethodProp(target_, rtl::GetPropInfo(target_, fieldName), method);
}
