/*
 * Turns the Q_PROPERTY declarations of a class into a list of TPropInfo records and answers
 * lookups from it. The first request for a class walks its ancestor chain, derives a kind and a
 * type name for each property it keeps, and stores the list in a shared cache keyed by
 * meta-object; later requests copy it from there under a mutex. Lookups by name search that same
 * list, so they see exactly the properties that the list functions return.
 */
#include "platform/rtl/TypInfo.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Method.h"

#include <QHash>
#include <QMetaEnum>
#include <QSequentialIterable>
#include <mutex>
#include <string>

namespace {

String withoutScope(QByteArrayView name) {
    const qsizetype colon = name.lastIndexOf("::");
    return String::fromLatin1(colon < 0 ? name : name.sliced(colon + 2));
}

// A method type is either a gadget derived from TMethod or a std::function, the latter known only
// by the start of its type name.
bool isMethodType(const QMetaType& type) {
    if (type.flags() & QMetaType::IsGadget)
        return type.metaObject() && type.metaObject()->inherits(&TMethod::staticMetaObject);
    return QByteArrayView(type.name()).startsWith("std::function<");
}

TTypeKind kindOfBuiltin(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char32:
        return tkInteger;
    case QMetaType::Char:
        return tkChar;
    case QMetaType::QChar:
    case QMetaType::Char16:
        return tkWChar;
    case QMetaType::Bool:
        return tkEnumeration;
    case QMetaType::Double:
    case QMetaType::Float:
        return tkFloat;
    // A long counts as 64-bit even on platforms where it is 32 bits wide, in step with the Int64
    // and UInt64 names in PropTypeName.
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return tkInt64;
    case QMetaType::QByteArray:
        return tkLString;
    case QMetaType::QString:
        return tkUString;
    case QMetaType::QVariant:
        return tkVariant;
    case QMetaType::VoidStar:
        return tkPointer;
    case QMetaType::QObjectStar:
        return tkClass;
    // Here tkUnknown means undecided: PropKind goes on to test the types that have no case above.
    default:
        return tkUnknown;
    }
}

struct ClassCache {
    std::mutex mutex;
    QHash<TClass, TPropList> lists;
};

ClassCache& cache() {
    static ClassCache c;
    return c;
}

// Qt's own classes (QObject, QWidget, QLabel, ...) publish nothing: their properties are Qt's,
// not the system's, even where a published class derives from them.
bool isQtClass(TClass cls) {
    const char* name = cls->className();
    // The test is a capital Q followed by another ASCII capital, so "QLabel" matches and "Quote"
    // does not.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

TPropList buildPropList(TClass cls) {
    QList<TClass> chain;
    for (TClass c = cls; c; c = c->superClass())
        chain.prepend(c);
    TPropList list;
    for (TClass c : chain) {
        if (isQtClass(c))
            continue;
        // From propertyOffset on come only the properties that c declares itself, so no ancestor's
        // are visited twice. The index counts through the whole chain, which is why it can be used
        // on cls.
        for (int i = c->propertyOffset(); i < c->propertyCount(); ++i) {
            const QMetaProperty p = cls->property(i);
            TPropInfo info{String::fromLatin1(p.name()), rtl::PropKind(p), rtl::PropTypeName(p), p};
            // A redeclared property overwrites the earlier entry in place: with A and B from the
            // ancestor and A again in the descendant, the order stays A, B, but A carries the
            // descendant's type. Letter case is ignored, as in FindPropInfo.
            auto same = std::find_if(list.begin(), list.end(), [&](const TPropInfo& known) {
                return known.Name.compare(info.Name, Qt::CaseInsensitive) == 0;
            });
            if (same != list.end())
                *same = info;
            else
                list.append(info);
        }
    }
    return list;
}

} // namespace

namespace rtl {

String ClassName(TClass cls) {
    return cls ? withoutScope(cls->className()) : String();
}

String ClassName(const QObject* object) {
    return object ? ClassName(object->metaObject()) : String();
}

bool InheritsFrom(const QObject* object, TClass cls) {
    return object && cls && object->metaObject()->inherits(cls);
}

TTypeKind PropKind(const QMetaProperty& property) {
    // Qt counts a flag type as an enumeration type too, so this test has to come first, or sets
    // would come out as tkEnumeration.
    if (property.isFlagType())
        return tkSet;
    if (property.isEnumType())
        return tkEnumeration;
    const QMetaType type = property.metaType();
    if (const TTypeKind builtin = kindOfBuiltin(type.id()); builtin != tkUnknown)
        return builtin;
    // The types from here to the class reference have no case in kindOfBuiltin and would otherwise
    // end in a broader kind further down; a const QMetaObject*, for one, would be a plain
    // tkPointer.
    if (type == QMetaType::fromType<TDateTime>())
        return tkFloat;
    if (type == QMetaType::fromType<std::string>())
        return tkString;
    if (type == QMetaType::fromType<std::u16string>())
        return tkWString;
    if (type == QMetaType::fromType<const QMetaObject*>())
        return tkClassRef;
    const auto flags = type.flags();
    // Object pointers also carry the IsPointer flag, so they must be picked out before that test
    // below.
    if (flags & QMetaType::PointerToQObject)
        return tkClass;
    if (flags & (QMetaType::SharedPointerToQObject | QMetaType::WeakPointerToQObject |
                 QMetaType::TrackingPointerToQObject))
        return tkInterface;
    if (isMethodType(type))
        return tkMethod;
    const QByteArrayView name(type.name());
    // A function pointer such as "void (*)(int)" has "(*)" in its type name and is a tkProcedure;
    // "int*" is a tkPointer.
    if (flags & QMetaType::IsPointer)
        return name.contains("(*)") ? tkProcedure : tkPointer;
    if (name.startsWith("std::array<"))
        return tkArray;
    if (QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>()))
        return tkDynArray;
    if (type.isValid() && type.sizeOf() > 0)
        return tkRecord;
    return tkUnknown;
}

String PropTypeName(const QMetaProperty& property) {
    if (property.isEnumType())
        return String::fromLatin1(property.enumerator().name());
    const QMetaType type = property.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Int:
        return QStringLiteral("Integer");
    case QMetaType::UInt:
        return QStringLiteral("Cardinal");
    case QMetaType::Short:
        return QStringLiteral("SmallInt");
    case QMetaType::UShort:
        return QStringLiteral("Word");
    case QMetaType::SChar:
        return QStringLiteral("ShortInt");
    case QMetaType::UChar:
        return QStringLiteral("Byte");
    case QMetaType::Char32:
        return QStringLiteral("UCS4Char");
    case QMetaType::Char:
        return QStringLiteral("AnsiChar");
    case QMetaType::QChar:
    case QMetaType::Char16:
        return QStringLiteral("Char");
    case QMetaType::Double:
        return QStringLiteral("Double");
    case QMetaType::Float:
        return QStringLiteral("Single");
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QStringLiteral("Int64");
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QStringLiteral("UInt64");
    case QMetaType::QString:
        return QStringLiteral("string");
    case QMetaType::QByteArray:
        return QStringLiteral("AnsiString");
    case QMetaType::QVariant:
        return QStringLiteral("Variant");
    case QMetaType::VoidStar:
        return QStringLiteral("Pointer");
    case QMetaType::QObjectStar:
        return QStringLiteral("TObject");
    default:
        break;
    }
    if (type == QMetaType::fromType<TDateTime>())
        return QStringLiteral("TDateTime");
    if (type == QMetaType::fromType<std::string>())
        return QStringLiteral("ShortString");
    if (type == QMetaType::fromType<std::u16string>())
        return QStringLiteral("WideString");
    if (type == QMetaType::fromType<const QMetaObject*>())
        return QStringLiteral("TClass");
    if (type.flags() & QMetaType::PointerToQObject) {
        if (const QMetaObject* cls = type.metaObject())
            return ClassName(cls);
        // Without a meta-object the name comes from the pointer type's own text: "shop::TOrder*"
        // loses the star, then the scope, and gives "TOrder".
        QByteArrayView name(type.name());
        return withoutScope(name.endsWith('*') ? name.chopped(1) : name);
    }
    if (type.flags() & QMetaType::IsGadget)
        return withoutScope(type.name());
    return String::fromLatin1(type.name());
}

TPropList GetPropList(TClass cls) {
    if (!cls)
        return {};
    ClassCache& c = cache();
    // The lock is held while a missing list is built, so two threads cannot build the same one.
    // std::mutex is not recursive: nothing that buildPropList calls may come back to GetPropList.
    // The returned copy is made before the lock is released.
    std::lock_guard lock(c.mutex);
    auto it = c.lists.constFind(cls);
    if (it == c.lists.cend())
        it = c.lists.insert(cls, buildPropList(cls));
    return *it;
}

TPropList GetPropList(const QObject* object) {
    return object ? GetPropList(object->metaObject()) : TPropList();
}

std::optional<TPropInfo> FindPropInfo(TClass cls, const String& name) {
    for (const TPropInfo& info : GetPropList(cls))
        if (info.Name.compare(name, Qt::CaseInsensitive) == 0)
            return info;
    return std::nullopt;
}

TPropInfo GetPropInfo(const QObject* object, const String& name) {
    // A null object ends in the same error as an unknown name.
    if (object)
        if (auto info = FindPropInfo(object->metaObject(), name))
            return *info;
    throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
}

} // namespace rtl
