#pragma once
// OleVariant: a field value as ADO hands it out, an OLE variant that tells Empty (never set)
// from Null (the database holds no value).

#include "platform/rtl/DateTime.h"
#include "platform/rtl/String.h"

#include <QByteArray>
#include <variant>

// Variant type codes, as OLE numbers them.
using TVarType = quint16;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varArray = 0x2000;

class OleVariant {
public:
    // Empty.
    OleVariant() = default;
    OleVariant(int value);               // varInteger
    OleVariant(qint16 value);            // varSmallint
    OleVariant(qint64 value);            // varInt64
    OleVariant(float value);             // varSingle
    OleVariant(double value);            // varDouble
    OleVariant(bool value);              // varBoolean
    OleVariant(TDateTime value);         // varDate
    OleVariant(const String& value);     // varOleStr
    OleVariant(const char16_t* value);   // varOleStr
    OleVariant(const QByteArray& value); // varArray | varByte
    static OleVariant Null();

    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }

    // Conversions by the variant rules: Empty gives 0, false or empty text; numbers round to the
    // nearest integer (halves to even); text is read as a number or "True"/"False" in any case.
    // Null, text that is no number, a byte array and a result out of range raise
    // EVariantTypeCastError "Could not convert variant of type (%s) into type (%s)".
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // Numbers in general format with the regional decimal separator, a Boolean as "True" or
    // "False", a date in the regional short date pattern and "hh:nn:ss".
    String AsString() const;
    QByteArray AsBytes() const;

    // The type's name in conversion messages: Empty, Null, Integer, UnicodeString, ...
    static String TypeName(TVarType type);

    friend bool operator==(const OleVariant& a, const OleVariant& b);

private:
    using Store = std::variant<std::monostate, qint64, double, String, QByteArray>;
    OleVariant(TVarType type, Store value) : type_(type), value_(std::move(value)) {}
    [[noreturn]] void castError(TVarType to) const;

    TVarType type_ = varEmpty;
    Store value_;
};
