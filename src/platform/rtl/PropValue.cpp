/*
 * Reads and writes object properties through their TPropInfo, mostly as text. GetPropText and
 * SetPropText choose by p.Kind; on the way in, the text is converted to a QVariant before anything
 * is written, so text that does not convert raises and leaves the property as it was. Reads and
 * writes pass through readProperty and writeProperty, which turn refused access into exceptions.
 * Floating-point text follows the process-wide FormatSettings in both directions. Ordinals,
 * objects and method references have functions of their own that skip text.
 */
#include "platform/rtl/PropValue.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

#include <QMetaEnum>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

[[noreturn]] void rangeError() {
    throw ERangeError(QStringLiteral("Range check error"));
}

[[noreturn]] void invalidType(const TPropInfo& p) {
    throw EPropertyConvertError(QStringLiteral("Invalid property type: %1").arg(p.TypeName));
}

[[noreturn]] void invalidElement(const String& element) {
    throw EPropertyConvertError(QStringLiteral("Invalid property element: %1").arg(element));
}

[[noreturn]] void castError(const String& from, const String& to) {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(from, to));
}

QVariant readProperty(const QObject* object, const TPropInfo& p) {
    if (!p.Property.isReadable())
        throw EPropertyError(QStringLiteral("Property %1 is write-only").arg(p.Name));
    return p.Property.read(object);
}

// Property.write reports a refusal only through its result, so it is turned into an exception here
// rather than lost.
void writeProperty(QObject* object, const TPropInfo& p, const QVariant& value) {
    if (!p.Property.isWritable())
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(p.Name));
    if (!p.Property.write(object, value))
        throw EPropertyError(QStringLiteral("Property %1 cannot be assigned").arg(p.Name));
}

double readNumber(const String& text) {
    double value = 0;
    if (!rtl::TryStrToFloat(text, value))
        castError(QStringLiteral("UnicodeString"), QStringLiteral("Double"));
    return value;
}

// ---- integers ----------------------------------------------------------------------------

struct IntRange {
    // Signed below and unsigned above, as no one 64-bit type holds both -2^63 and 2^64 - 1.
    qint64 min;
    quint64 max;
};

IntRange rangeOf(int id) {
    switch (id) {
    case QMetaType::SChar:
        return {-128, 127};
    case QMetaType::UChar:
        return {0, 255};
    case QMetaType::Short:
        return {-32768, 32767};
    case QMetaType::UShort:
        return {0, 65535};
    case QMetaType::Int:
        return {std::numeric_limits<qint32>::min(), 2147483647u};
    case QMetaType::UInt:
    case QMetaType::Char32:
        return {0, 4294967295u};
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return {0, std::numeric_limits<quint64>::max()};
    default:
        return {std::numeric_limits<qint64>::min(), quint64(std::numeric_limits<qint64>::max())};
    }
}

bool isUnsignedId(int id) {
    return rangeOf(id).min == 0;
}

// A whole number as sign and magnitude, so that both 64-bit ranges fit.
struct Whole {
    bool negative = false;
    quint64 magnitude = 0;
};

// Returns false when the text is not just a sign and digits, perhaps with `w` half filled;
// readWhole then sets both fields anew. Digits beyond 64 bits raise at once.
bool exactWhole(const String& text, Whole& w) {
    const String t = rtl::Trim(text);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        w.negative = t[i++] == u'-';
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = c - u'0';
        // Tests before multiplying, since quint64 would wrap silently. With 1844674407370955161
        // read so far, a 5 still fits and gives the largest value, while a 6 raises.
        if (w.magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            rangeError();
        w.magnitude = w.magnitude * 10 + digit;
    }
    return true;
}

Whole readWhole(const String& text) {
    Whole w;
    // Plain digits are tried first because a double holds only 53 bits of precision and would blur
    // large 64-bit numbers. The path below takes forms such as "1e3" and cuts a fraction toward
    // zero.
    if (exactWhole(text, w))
        return w;
    const double t = std::trunc(readNumber(text));
    w.negative = t < 0;
    const double magnitude = std::fabs(t);
    // Written as a negated test so that a NaN fails it too; converting 2^64 or more to quint64 is
    // undefined.
    if (!(magnitude < 18446744073709551616.0))
        rangeError();
    w.magnitude = quint64(magnitude);
    return w;
}

QVariant integerVariant(int id, const String& text) {
    const Whole w = readWhole(text);
    const IntRange r = rangeOf(id);
    // Adds one before negating, because the lowest qint64 has no positive counterpart: for -128
    // this gives 127 + 1. For an unsigned type it is 0, so "-0" passes and "-1" does not.
    const quint64 minMagnitude = r.min == 0 ? 0 : quint64(-(r.min + 1)) + 1;
    if (w.negative ? w.magnitude > minMagnitude : w.magnitude > r.max)
        rangeError();
    // Negates in unsigned arithmetic, which is defined even for 2^63. Below, each case uses
    // whichever of the two values suits its type, and the range check has made that cast exact.
    const qint64 s = w.negative ? qint64(0 - w.magnitude) : qint64(w.magnitude);
    const quint64 u = w.magnitude;
    switch (id) {
    case QMetaType::SChar:
        return QVariant::fromValue(static_cast<signed char>(s));
    case QMetaType::UChar:
        return QVariant::fromValue(static_cast<uchar>(u));
    case QMetaType::Short:
        return QVariant::fromValue(static_cast<short>(s));
    case QMetaType::UShort:
        return QVariant::fromValue(static_cast<ushort>(u));
    case QMetaType::Int:
        return QVariant::fromValue(static_cast<int>(s));
    case QMetaType::UInt:
        return QVariant::fromValue(static_cast<uint>(u));
    case QMetaType::Char32:
        return QVariant::fromValue(static_cast<char32_t>(u));
    case QMetaType::Long:
        return QVariant::fromValue(static_cast<long>(s));
    case QMetaType::ULong:
        return QVariant::fromValue(static_cast<unsigned long>(u));
    case QMetaType::ULongLong:
        return QVariant::fromValue(static_cast<qulonglong>(u));
    default:
        return QVariant::fromValue(static_cast<qlonglong>(s));
    }
}

String integerText(const QVariant& v, int id) {
    switch (id) {
    case QMetaType::Char32:
        return String::number(quint32(v.value<char32_t>()));
    default:
        return isUnsignedId(id) ? String::number(v.toULongLong()) : String::number(v.toLongLong());
    }
}

// ---- enumerations and sets ---------------------------------------------------------------

qint64 readOrdinal(const QVariant& v) {
    const QMetaType t = v.metaType();
    if (!(t.flags() & QMetaType::IsEnumeration))
        return v.toLongLong();
    const qsizetype size = std::min<qsizetype>(t.sizeOf(), 8);
    quint64 raw = 0;
    // Copies the enumeration's storage into the low bytes of `raw`, which relies on a
    // little-endian machine.
    std::memcpy(&raw, v.constData(), size_t(size));
    // Extends the sign of a signed enumeration narrower than 8 bytes: a one-byte -1 arrives as
    // 0xFF and would otherwise read as 255.
    if (size < 8 && !(t.flags() & QMetaType::IsUnsignedEnumeration) && (raw >> (size * 8 - 1) & 1))
        raw |= ~quint64(0) << (size * 8);
    return qint64(raw);
}

// The reverse of readOrdinal: the variant gets the enumeration's own type and as many low bytes of
// `ordinal` as that type has.
QVariant ordinalVariant(const QMetaType& type, qint64 ordinal) {
    QVariant v(type);
    std::memcpy(v.data(), &ordinal, size_t(std::min<qsizetype>(type.sizeOf(), 8)));
    return v;
}

bool isSingleBit(qint64 value) {
    return value > 0 && (value & (value - 1)) == 0;
}

// Names only the single bits in the mask, in bit order whatever the order of declaration. With A =
// 1, B = 2, C = 4 and AC = 5, a mask of 5 gives "A,C", not "AC"; an empty mask gives empty text.
String setText(const QMetaEnum& e, qint64 mask) {
    QList<std::pair<qint64, String>> members;
    for (int i = 0; i < e.keyCount(); ++i) {
        const qint64 value = e.value(i);
        if (isSingleBit(value) && (mask & value) == value)
            members.append({value, String::fromLatin1(e.key(i))});
    }
    // The sort is stable so that of two names for one bit the one declared first stays in front,
    // and the loop below keeps that one.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (qsizetype i = 0; i < members.size(); ++i)
        if (i == 0 || members[i].first != members[i - 1].first)
            names.append(members[i].second);
    return names.join(u',');
}

int enumValue(const QMetaEnum& e, const String& identifier) {
    for (int i = 0; i < e.keyCount(); ++i)
        if (identifier.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    invalidElement(identifier);
}

// Commas, blanks and brackets all end a name and empty names are dropped, so "[A, C]", "A,C" and
// "A C" give the same mask and "[]" gives 0. Names of combined values are accepted here, though
// setText does not write them.
qint64 setMask(const QMetaEnum& e, const String& text) {
    qint64 mask = 0;
    String token;
    const auto flush = [&] {
        if (!token.isEmpty())
            mask |= enumValue(e, token);
        token.clear();
    };
    for (QChar c : text) {
        if (c == u',' || c == u' ' || c == u'[' || c == u']')
            flush();
        else
            token += c;
    }
    flush();
    return mask;
}

// ---- floats and variants -----------------------------------------------------------------

double floatValue(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return v.value<TDateTime>().Value;
    if (v.metaType().id() == QMetaType::Float)
        return double(v.value<float>());
    return v.toDouble();
}

String floatText(double value) {
    return FloatToStrGeneral(value, 15, FormatSettings());
}

String variantText(const QVariant& v) {
    if (!v.isValid())
        return String();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatText(floatValue(v));
    case QMetaType::QByteArray:
        return rtl::FromAnsi(v.toByteArray());
    case QMetaType::QString:
        return v.toString();
    default:
        break;
    }
    // TDateTime cannot be a case label above, since its type id is assigned at run time.
    if (v.metaType() == QMetaType::fromType<TDateTime>())
        return floatText(floatValue(v));
    if (v.canConvert<String>())
        return v.toString();
    castError(String::fromLatin1(v.typeName()), QStringLiteral("UnicodeString"));
}

// Guards the raw casts in GetMethodProp and SetMethodProp. The kind alone is not enough: the
// property's type must be a gadget deriving from TMethod, or its storage would be misread.
bool isMethodProperty(const TPropInfo& p) {
    const QMetaObject* mo = p.Property.metaType().metaObject();
    return p.Kind == tkMethod && (p.Property.metaType().flags() & QMetaType::IsGadget) && mo &&
           mo->inherits(&TMethod::staticMetaObject);
}

} // namespace

namespace rtl {

String GetPropText(const QObject* object, const TPropInfo& p) {
    switch (p.Kind) {
    case tkInteger:
    case tkInt64:
        return integerText(readProperty(object, p), p.Property.metaType().id());
    // The code number is shown, 65 for 'A'; uchar keeps codes above 127 from coming out negative.
    case tkChar:
        return String::number(uchar(readProperty(object, p).value<char>()));
    case tkWChar: {
        const QVariant v = readProperty(object, p);
        return String::number(v.metaType().id() == QMetaType::QChar ? v.value<QChar>().unicode()
                                                                    : v.value<char16_t>());
    }
    case tkEnumeration: {
        const QVariant v = readProperty(object, p);
        if (!p.Property.isEnumType())
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        const qint64 ordinal = readOrdinal(v);
        const char* key = p.Property.enumerator().valueToKey(int(ordinal));
        return key ? String::fromLatin1(key) : String::number(ordinal);
    }
    case tkSet:
        return setText(p.Property.enumerator(), readOrdinal(readProperty(object, p)));
    case tkFloat:
        return floatText(floatValue(readProperty(object, p)));
    case tkString:
        return FromAnsi(QByteArray::fromStdString(readProperty(object, p).value<std::string>()));
    case tkLString:
        return FromAnsi(readProperty(object, p).toByteArray());
    case tkWString:
        return String::fromStdU16String(readProperty(object, p).value<std::u16string>());
    case tkUString:
        return readProperty(object, p).toString();
    case tkVariant:
        return variantText(readProperty(object, p));
    case tkMethod:
        // A method reads as the name of its type, not of the handler bound to it.
        return p.TypeName;
    case tkDynArray:
        castError(QStringLiteral("Array"), QStringLiteral("UnicodeString"));
    default:
        invalidType(p);
    }
}

String GetPropText(const QObject* object, const String& name) {
    return GetPropText(object, GetPropInfo(object, name));
}

void SetPropText(QObject* object, const TPropInfo& p, const String& value) {
    const QMetaType type = p.Property.metaType();
    switch (p.Kind) {
    case tkInteger:
    case tkInt64:
        return writeProperty(object, p, integerVariant(type.id(), value));
    case tkChar:
    case tkWChar: {
        // Exactly one UTF-16 unit is needed, so empty text and characters that take a surrogate
        // pair raise; a char also needs a code up to 255.
        if (value.size() != 1 || (p.Kind == tkChar && value[0].unicode() > 255))
            rangeError();
        const char16_t code = value[0].unicode();
        if (p.Kind == tkChar)
            return writeProperty(object, p, QVariant::fromValue(char(code)));
        return writeProperty(object, p,
                             type.id() == QMetaType::QChar ? QVariant::fromValue(QChar(code))
                                                           : QVariant::fromValue(code));
    }
    case tkEnumeration:
        if (!p.Property.isEnumType()) {
            if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return writeProperty(object, p, QVariant(true));
            if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return writeProperty(object, p, QVariant(false));
            invalidElement(value);
        }
        // Only names are accepted here; SetPropOrdinal is the way in for a number.
        return writeProperty(object, p,
                             ordinalVariant(type, enumValue(p.Property.enumerator(), value)));
    case tkSet:
        return writeProperty(object, p,
                             ordinalVariant(type, setMask(p.Property.enumerator(), value)));
    case tkFloat: {
        const double number = readNumber(value);
        if (type == QMetaType::fromType<TDateTime>())
            return writeProperty(object, p, QVariant::fromValue(TDateTime(number)));
        if (type.id() == QMetaType::Float)
            return writeProperty(object, p, QVariant::fromValue(float(number)));
        return writeProperty(object, p, QVariant(number));
    }
    case tkString:
        return writeProperty(object, p, QVariant::fromValue(ToAnsi(value).toStdString()));
    case tkLString:
        return writeProperty(object, p, QVariant(ToAnsi(value)));
    case tkWString:
        return writeProperty(object, p, QVariant::fromValue(value.toStdU16String()));
    case tkUString:
    // A variant receives the text as a string, whatever type it held before.
    case tkVariant:
        return writeProperty(object, p, QVariant(value));
    case tkDynArray:
        castError(QStringLiteral("UnicodeString"), QStringLiteral("Array"));
    default:
        invalidType(p);
    }
}

void SetPropText(QObject* object, const String& name, const String& value) {
    SetPropText(object, GetPropInfo(object, name), value);
}

void SetPropOrdinal(QObject* object, const TPropInfo& p, qint64 ordinal) {
    if (p.Kind != tkEnumeration)
        invalidType(p);
    if (!p.Property.isEnumType()) {
        if (ordinal != 0 && ordinal != 1)
            rangeError();
        return writeProperty(object, p, QVariant(ordinal == 1));
    }
    // The int limits are tested first because valueToKey takes an int: 4294967296 would be cut to
    // 0 and could pass as a named value.
    if (ordinal < std::numeric_limits<int>::min() || ordinal > std::numeric_limits<int>::max() ||
        !p.Property.enumerator().valueToKey(int(ordinal)))
        rangeError();
    writeProperty(object, p, ordinalVariant(p.Property.metaType(), ordinal));
}

QObject* GetObjectProp(const QObject* object, const TPropInfo& p) {
    if (p.Kind != tkClass)
        invalidType(p);
    const QVariant v = readProperty(object, p);
    // The variant stores a pointer to the property's class, read here as a QObject pointer; that
    // works because moc requires QObject to be the first base. An invalid variant gives null.
    return v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
}

TMethod GetMethodProp(const QObject* object, const TPropInfo& p) {
    if (!isMethodProperty(p))
        invalidType(p);
    const QVariant v = readProperty(object, p);
    // Every method type is a TMethodOf, which adds no state to its TMethod base.
    return *static_cast<const TMethod*>(v.constData());
}

void SetMethodProp(QObject* object, const TPropInfo& p, const TMethod& method) {
    if (!isMethodProperty(p))
        invalidType(p);
    // Starts from an unassigned method of the property's own type, so that the write needs no
    // conversion, then fills in its TMethod part. The argument list is not compared: `method` must
    // be bound for the same arguments, as the call casts Code to them.
    QVariant v(p.Property.metaType());
    *static_cast<TMethod*>(v.data()) = method;
    writeProperty(object, p, v);
}

} // namespace rtl
