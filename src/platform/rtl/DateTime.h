#pragma once
// TDateTime: days since 30 December 1899, the fraction being the time of day.

#include "platform/rtl/FormatSettings.h"

#include <QDateTime>
#include <QMetaType>

struct TDateTime {
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr TDateTime(double value) : Value(value) {} // NOLINT: TDateTime is a double
    constexpr operator double() const { return Value; } // NOLINT
};
Q_DECLARE_METATYPE(TDateTime)

namespace rtl {

TDateTime Now();
TDateTime Date();

// Raises EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);

TDateTime FromQDateTime(const QDateTime& dt);
QDateTime ToQDateTime(TDateTime dt);

// Formats by the system's date pattern letters: d dd m mm yy yyyy h hh n nn s ss z zzz, "/" as
// the date separator, ":" as the time separator, and m or mm right after an hour as minutes.
// Text in double or single quotes is copied as it stands.
String FormatDateTime(const String& pattern, TDateTime dt,
                      const TFormatSettings& settings = FormatSettings());

} // namespace rtl
