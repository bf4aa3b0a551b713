#pragma once
// Run-time type information over Qt's meta-object system. The published properties of a class
// are its Q_PROPERTY declarations, the ancestors' first; those of Qt's own classes (QObject's
// objectName, QWidget's geometry, ...) are not among them. Each has a kind, a declared type name
// and text access by name (PropValue.h).

#include "platform/rtl/Exception.h"

#include <QList>
#include <QMetaProperty>
#include <initializer_list>
#include <optional>

// The kinds of published property, in their fixed order (ordinal 0 to 21).
enum TTypeKind : int {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure
};

// The published form of a set of kinds: the members carry the kinds' names, bit n standing for
// ordinal n, so a Q_PROPERTY of this type reads as "tkInteger,tkChar,...".
// A namespace rather than a class, so that the members do not shadow the kinds themselves.
namespace TTypeKindFlags {
Q_NAMESPACE
enum Kind : quint32 {
    tkUnknown = 1u << 0,
    tkInteger = 1u << 1,
    tkChar = 1u << 2,
    tkEnumeration = 1u << 3,
    tkFloat = 1u << 4,
    tkString = 1u << 5,
    tkSet = 1u << 6,
    tkClass = 1u << 7,
    tkMethod = 1u << 8,
    tkWChar = 1u << 9,
    tkLString = 1u << 10,
    tkWString = 1u << 11,
    tkVariant = 1u << 12,
    tkArray = 1u << 13,
    tkRecord = 1u << 14,
    tkInterface = 1u << 15,
    tkInt64 = 1u << 16,
    tkDynArray = 1u << 17,
    tkUString = 1u << 18,
    tkClassRef = 1u << 19,
    tkPointer = 1u << 20,
    tkProcedure = 1u << 21
};
Q_DECLARE_FLAGS(TTypeKinds, Kind)
Q_FLAG_NS(TTypeKinds)
} // namespace TTypeKindFlags

// A set of kinds held as a 32-bit mask, bit n standing for ordinal n.
class TTypeKinds {
public:
    constexpr TTypeKinds() = default;
    constexpr explicit TTypeKinds(quint32 mask) : mask_(mask) {}
    constexpr TTypeKinds(std::initializer_list<TTypeKind> kinds) {
        for (TTypeKind k : kinds)
            mask_ |= bit(k);
    }
    TTypeKinds(TTypeKindFlags::TTypeKinds flags) : mask_(quint32(flags.toInt())) {} // NOLINT
    operator TTypeKindFlags::TTypeKinds() const {                                   // NOLINT
        return TTypeKindFlags::TTypeKinds::fromInt(int(mask_));
    }

    // The kinds from `first` to `last`, both included.
    static constexpr TTypeKinds Range(TTypeKind first, TTypeKind last) {
        TTypeKinds result;
        for (int k = first; k <= last; ++k)
            result.mask_ |= bit(TTypeKind(k));
        return result;
    }

    constexpr bool Contains(TTypeKind kind) const { return (mask_ & bit(kind)) != 0; }
    constexpr TTypeKinds operator+(TTypeKind kind) const { return TTypeKinds(mask_ | bit(kind)); }
    constexpr TTypeKinds operator-(TTypeKind kind) const { return TTypeKinds(mask_ & ~bit(kind)); }
    constexpr quint32 Mask() const { return mask_; }
    friend constexpr bool operator==(TTypeKinds, TTypeKinds) = default;

private:
    static constexpr quint32 bit(TTypeKind kind) { return 1u << unsigned(kind); }
    quint32 mask_ = 0;
};

// A published property: its name as declared, its kind, its declared type name (Integer,
// Boolean, TDateTime, the class name of an object property, ...) and Qt's description of it.
struct TPropInfo {
    String Name;
    TTypeKind Kind = tkUnknown;
    String TypeName;
    QMetaProperty Property;
};
using TPropList = QList<TPropInfo>;

// A class reference.
using TClass = const QMetaObject*;

KOLVA_DECLARE_EXCEPTION(EPropertyError, Exception)
KOLVA_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
KOLVA_DECLARE_EXCEPTION(EVariantError, Exception)
KOLVA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)

namespace rtl {

// The name of a class without its namespace ("TOrder"); for an object, its own class's name.
String ClassName(TClass cls);
String ClassName(const QObject* object);

// True when `object` is an instance of `cls` or of one of its descendants; false for none.
bool InheritsFrom(const QObject* object, TClass cls);

// The published properties of a class, in property-index order. A property that a descendant
// declares again keeps its ancestor's place and takes the descendant's description.
TPropList GetPropList(TClass cls);
TPropList GetPropList(const QObject* object);

// The published property called `name` (letter case ignored), or none.
std::optional<TPropInfo> FindPropInfo(TClass cls, const String& name);
// Likewise, raising EPropertyError "Property %s does not exist" when there is none.
TPropInfo GetPropInfo(const QObject* object, const String& name);

// The kind and declared type name of a property, from its declared type.
TTypeKind PropKind(const QMetaProperty& property);
String PropTypeName(const QMetaProperty& property);

} // namespace rtl
