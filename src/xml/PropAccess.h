#pragma once
// TPropAccessor: name-based, text-valued access to the published properties of a target object
// and, through child enablers, of every object below it. Its XML descendants are in
// CustomXMLMapper.h and XMLMapper.h.

#include "platform/rtl/Persistent.h"
#include "platform/rtl/PropValue.h"
#include "platform/rtl/TypInfo.h"

#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class TPropAccessor : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "PropAccess")
    Q_PROPERTY(QObject* RTTIObject READ RTTIObject WRITE setRTTIObject)
    Q_PROPERTY(QString TagName READ TagName WRITE setTagName)
    Q_PROPERTY(QString TagClassType READ TagClassType WRITE setTagClassType)
    Q_PROPERTY(TTypeKindFlags::TTypeKinds FindTypes READ FindTypes WRITE setFindTypes)
public:
    // Unbound, with the default FindTypes (tkInteger through tkDynArray). Descendants declare an
    // invokable default constructor too: NestedCache and child enablers are made through it.
    Q_INVOKABLE TPropAccessor();
    ~TPropAccessor() override; // frees the child enablers and NestedCache; never the target

    static constexpr TTypeKinds DefaultFindTypes = TTypeKinds::Range(tkInteger, tkDynArray);

    // The target (not owned; held weakly). Assigning binds (see SetRTTIObject).
    QObject* RTTIObject() const { return target_; }
    void setRTTIObject(QObject* target) { SetRTTIObject(target); }

    const String& TagName() const { return tagName_; }
    void setTagName(const String& value) { tagName_ = value; }
    // The target's class name, or "nil".
    const String& TagClassType() const { return tagClassType_; }
    void setTagClassType(const String& value) { tagClassType_ = value; }
    // The kinds of property that binding lists; a change takes effect at the next binding.
    TTypeKinds FindTypes() const { return findTypes_; }
    void setFindTypes(TTypeKinds kinds) { findTypes_ = kinds; }

    // The listed properties, in property order, by zero-based index (EListError outside).
    int propertyCount() const;
    String propertynames(int index) const;    // upper-case name
    TTypeKind propertyTypes(int index) const; // kind
    String propertyVarTypes(int index) const; // declared type name
    int indexof(const String& name) const;    // by name, case ignored; -1 if not listed

    // The listed object properties, each with the object it held at binding time.
    int ChildObjectCount() const { return int(objs_.size()); }
    String ChildObjectName(int index) const; // upper-case name; EListError outside
    // The object the named object property held at binding time; none if not listed or empty.
    QObject* ChildObject(const String& name) const;

    // The kind of the property that last received empty text in SetValue.
    TTypeKind I() const { return i_; }
    // The reusable instance of this class that nested reads and the mapper rebind; it exists
    // from the first binding to an object.
    TPropAccessor* NestedCache() const { return nestedCache_.get(); }

protected:
    // Binding: lists the target's properties whose kind is in FindTypes and binds a child
    // enabler to the object of each listed object property, depth first. An object already
    // bound further up the same path is taken as the target but not descended into again, so
    // no cycle in the graph makes binding endless. Assigning none unbinds.
    virtual void SetRTTIObject(QObject* target);

    // The property's value as text; "Property %s does not exist" for an unknown name. A dotted
    // name "A.B" reads B of the object of the listed object property A (empty if A is not
    // listed). Names are resolved through the reflection layer, whatever FindTypes holds.
    String GetValue(const String& fieldName);
    // Assigns the property from text. Empty text gives an enumeration its first value, a set no
    // members and any other kind empty text; a failure of the latter is shown in a message box
    // (gui::MessageBox, "%s: %s\r\nError setting %s on %s") and not raised.
    void SetValue(const String& fieldName, const String& value);
    // Likewise for the listed property at an index (EListError outside).
    void SetListedValue(int index, const String& value);
    TMethod GetMethod(const String& fieldName) const;
    void SetMethod(const String& fieldName, const TMethod& method);

    // The descriptor of the listed property at an index (EListError outside).
    const TPropInfo& PropInfo(int index) const;
    // True when the target was met further up the path: nothing of it is listed.
    bool Repeated() const { return repeated_; }
    // A fresh, unbound instance of this object's own class.
    std::unique_ptr<TPropAccessor> NewInstance() const;
    // NestedCache bound to `target` (NestedCache exists once this object has been bound).
    TPropAccessor& BindNested(QObject* target);

private:
    bool onPath(const QObject* target) const;
    const std::pair<String, TPropInfo>& listed(int index) const; // EListError outside
    void assign(const TPropInfo& p, const String& name, const String& value);
    void ensureNestedCache();
    void clearLists();

    // The properties a class lists for a FindTypes, with their upper-case names: made once per
    // class and shared by every binding to an instance of it.
    struct Listing;
    static std::shared_ptr<const Listing> ListingOf(const QMetaObject* cls, TTypeKinds kinds);

    TTypeKind i_ = tkUnknown;
    QPointer<QObject> target_;
    std::shared_ptr<const Listing> listing_;
    std::vector<std::pair<String, QPointer<QObject>>> objs_;
    String tagName_;
    String tagClassType_;
    std::unique_ptr<TPropAccessor> nestedCache_;
    TTypeKinds findTypes_ = DefaultFindTypes;
    const TPropAccessor* outer_ = nullptr; // the accessor one level up on the path
    bool repeated_ = false;
};
