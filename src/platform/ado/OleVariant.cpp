/*
 * Builds variants and converts them on demand. A value is kept in one of a few stores, whole
 * numbers and Booleans as qint64 and reals and dates as double, while the type code remembers what
 * it was made from. The As... methods branch on that code. AsInteger goes through AsInt64, and
 * AsBoolean and AsDateTime go through AsDouble, catching a cast error from below to raise it again
 * under the type the caller asked for. Empty converts to a zero or empty value, whereas Null
 * always ends in castError.
 */
#include "platform/ado/OleVariant.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/PropValue.h"
#include "platform/rtl/TypInfo.h"

#include <cmath>
#include <limits>

namespace {

constexpr TVarType kByteArray = varArray | varByte;

// These types share the qint64 store, so std::get<qint64> is valid exactly when this holds. A type
// added here must also be stored that way.
bool isWhole(TVarType type) {
    return type == varSmallint || type == varInteger || type == varInt64 || type == varBoolean;
}

// The types whose store is a double; a date is its day count.
bool isReal(TVarType type) {
    return type == varSingle || type == varDouble || type == varDate;
}

bool isText(TVarType type) {
    return type == varOleStr;
}

} // namespace

OleVariant::OleVariant(int value) : type_(varInteger), value_(qint64(value)) {}
OleVariant::OleVariant(qint16 value) : type_(varSmallint), value_(qint64(value)) {}
OleVariant::OleVariant(qint64 value) : type_(varInt64), value_(value) {}
OleVariant::OleVariant(float value) : type_(varSingle), value_(double(value)) {}
OleVariant::OleVariant(double value) : type_(varDouble), value_(value) {}
// True is stored as -1, the OLE form, so AsInteger on a true value gives -1 and not 1.
OleVariant::OleVariant(bool value) : type_(varBoolean), value_(qint64(value ? -1 : 0)) {}
OleVariant::OleVariant(TDateTime value) : type_(varDate), value_(value.Value) {}
OleVariant::OleVariant(const String& value) : type_(varOleStr), value_(value) {}
OleVariant::OleVariant(const char16_t* value) : OleVariant(String::fromUtf16(value)) {}
OleVariant::OleVariant(const QByteArray& value) : type_(kByteArray), value_(value) {}

OleVariant OleVariant::Null() {
    return OleVariant(varNull, std::monostate());
}

String OleVariant::TypeName(TVarType type) {
    switch (type) {
    case varEmpty:
        return QStringLiteral("Empty");
    case varNull:
        return QStringLiteral("Null");
    case varSmallint:
        return QStringLiteral("Smallint");
    case varInteger:
        return QStringLiteral("Integer");
    case varSingle:
        return QStringLiteral("Single");
    case varDouble:
        return QStringLiteral("Double");
    case varDate:
        return QStringLiteral("Date");
    case varOleStr:
        return QStringLiteral("OleStr");
    case varBoolean:
        return QStringLiteral("Boolean");
    case varInt64:
        return QStringLiteral("Int64");
    case varString:
    case varUString:
        return QStringLiteral("UnicodeString");
    case kByteArray:
        return QStringLiteral("Array Byte");
    default:
        return QStringLiteral("Unknown");
    }
}

// Text is reported as UnicodeString although its code is varOleStr. Asking the text "abc" for an
// integer gives "Could not convert variant of type (UnicodeString) into type (Integer)".
void OleVariant::castError(TVarType to) const {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(TypeName(type_ == varOleStr ? varUString : type_), TypeName(to)));
}

qint64 OleVariant::AsInt64() const {
    if (type_ == varEmpty)
        return 0;
    if (isWhole(type_))
        return std::get<qint64>(value_);
    double real = 0;
    if (isReal(type_))
        real = std::get<double>(value_);
    else if (isText(type_)) {
        const String& text = std::get<String>(value_);
        bool ok = false;
        // Whole text is parsed as an integer first, since a detour through double would lose
        // digits above 2^53. Text such as "2.5" falls through to the float parser and is rounded.
        const qint64 whole = text.trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        if (!rtl::TryStrToFloat(text, real))
            castError(varInt64);
    } else
        castError(varInt64);
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(real);
    // The bounds are -2^63, which fits a qint64, and 2^63, which does not, hence "<" below and
    // ">=" above. The check must precede the cast, which is undefined for values out of range.
    if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 ||
        rounded >= 9.2233720368547758e18)
        castError(varInt64);
    return qint64(rounded);
}

int OleVariant::AsInteger() const {
    qint64 value = 0;
    try {
        value = AsInt64();
    } catch (const EVariantTypeCastError&) {
        // Raised again so that the message names Integer, not Int64.
        castError(varInteger);
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        castError(varInteger);
    return int(value);
}

double OleVariant::AsDouble() const {
    if (type_ == varEmpty)
        return 0;
    if (isWhole(type_))
        return double(std::get<qint64>(value_));
    if (isReal(type_))
        return std::get<double>(value_);
    double real = 0;
    if (isText(type_) && rtl::TryStrToFloat(std::get<String>(value_), real))
        return real;
    castError(varDouble);
}

bool OleVariant::AsBoolean() const {
    if (isText(type_)) {
        const String text = std::get<String>(value_).trimmed();
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Any other text must read as a number: "2" gives true, "0" false.
    try {
        return AsDouble() != 0;
    } catch (const EVariantTypeCastError&) {
        castError(varBoolean);
    }
}

TDateTime OleVariant::AsDateTime() const {
    try {
        return TDateTime(AsDouble());
    } catch (const EVariantTypeCastError&) {
        castError(varDate);
    }
}

String OleVariant::AsString() const {
    switch (type_) {
    case varEmpty:
        return String();
    case varOleStr:
        return std::get<String>(value_);
    case varBoolean:
        return std::get<qint64>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case varSmallint:
    case varInteger:
    case varInt64:
        return String::number(std::get<qint64>(value_));
    // A float widened to double shows stray digits; seven significant ones turn 0.10000000149 back
    // into 0.1.
    case varSingle:
        return FloatToStrGeneral(std::get<double>(value_), 7, FormatSettings());
    case varDouble:
        return FloatToStrGeneral(std::get<double>(value_), 15, FormatSettings());
    case varDate: {
        const TDateTime when(std::get<double>(value_));
        String pattern = FormatSettings().ShortDateFormat;
        // The time is added only when there is a fraction, so midnight prints as a bare date.
        if (when.Value != std::trunc(when.Value))
            pattern += QStringLiteral(" hh:nn:ss");
        return rtl::FormatDateTime(pattern, when);
    }
    default:
        castError(varUString);
    }
}

QByteArray OleVariant::AsBytes() const {
    if (type_ == varEmpty)
        return QByteArray();
    if (type_ != kByteArray)
        castError(kByteArray);
    return std::get<QByteArray>(value_);
}

// The types must match too: an Integer 1 and an Int64 1 are unequal.
bool operator==(const OleVariant& a, const OleVariant& b) {
    return a.type_ == b.type_ && a.value_ == b.value_;
}
