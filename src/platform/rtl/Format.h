#pragma once
// Format: the system's text formatter over typed arguments.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, with "*" for an index,
// width or precision taken from the arguments, and "%%" for a percent sign. Types: d u x
// (integers), e f g n m (floating-point numbers), s (text or a character), p (a pointer).
// A placeholder that does not fit its argument raises EConvertError "Format '%s' invalid or
// incompatible with argument"; one without an argument raises "No argument for format '%s'".
// A width, or a precision of d u x, above 1,048,576 counts as not fitting: padding that large
// is a fault in the format, and would otherwise exhaust memory.

#include "platform/rtl/FormatSettings.h"

#include <initializer_list>
#include <variant>
#include <vector>

// One argument of a format list; it keeps the kind of the value it was made from.
class TVarRec {
public:
    enum class Kind { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtPointer, vtBoolean };

    TVarRec(int v) : kind_(Kind::vtInteger), value_(qint64(v)) {}
    TVarRec(unsigned v) : kind_(Kind::vtInt64), value_(qint64(v)) {}
    TVarRec(long v) : kind_(Kind::vtInt64), value_(qint64(v)) {}
    TVarRec(long long v) : kind_(Kind::vtInt64), value_(qint64(v)) {}
    TVarRec(unsigned long v) : kind_(Kind::vtInt64), value_(qint64(v)) {}
    TVarRec(unsigned long long v) : kind_(Kind::vtInt64), value_(qint64(v)) {}
    TVarRec(double v) : kind_(Kind::vtExtended), value_(v) {}
    TVarRec(const String& v) : kind_(Kind::vtString), value_(v) {}
    TVarRec(const char16_t* v) : kind_(Kind::vtString), value_(String::fromUtf16(v)) {}
    TVarRec(const char* v) : kind_(Kind::vtString), value_(String::fromUtf8(v)) {}
    TVarRec(QChar v) : kind_(Kind::vtChar), value_(String(v)) {}
    TVarRec(const void* v)
        : kind_(Kind::vtPointer), value_(qint64(reinterpret_cast<quintptr>(v))) {}
    TVarRec(bool v) : kind_(Kind::vtBoolean), value_(qint64(v)) {}

    Kind kind() const { return kind_; }
    bool isInteger() const { return kind_ == Kind::vtInteger || kind_ == Kind::vtInt64; }
    qint64 asInt64() const { return std::get<qint64>(value_); }
    double asDouble() const { return std::get<double>(value_); }
    const String& asString() const { return std::get<String>(value_); }

private:
    Kind kind_;
    std::variant<qint64, double, String> value_;
};

using TVarRecs = std::vector<TVarRec>;

String Format(const String& format, const TVarRecs& args,
              const TFormatSettings& settings = FormatSettings());

// Floating-point text in the system's "general" form: the shortest of fixed and scientific
// notation with `precision` significant digits, the decimal separator of `settings`.
String FloatToStrGeneral(double value, int precision, const TFormatSettings& settings);
