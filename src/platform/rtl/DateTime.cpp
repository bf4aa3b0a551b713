/*
 * Converts between a count of days and calendar values, with QDateTime as the step between:
 * decoding goes through ToQDateTime, which lets split part the days from the milliseconds, and
 * formatting builds on the decoders. Before the epoch the day is negative but the time of day
 * still adds to the distance from zero, so -1.25 is 29 December 1899 at 06:00; code that does
 * arithmetic on values must allow for this.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exception.h"

#include <cmath>

namespace rtl {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecPerDay = 86'400'000;

// Negative values count days back from the epoch while their fraction still runs forward.
void split(TDateTime dt, qint64& days, qint64& msecOfDay) {
    // Truncation, not floor: -1.25 must split into day -1 and 0.25, where floor would give -2 and
    // 0.75.
    const double whole = std::trunc(dt.Value);
    days = static_cast<qint64>(whole);
    msecOfDay = std::llround(std::fabs(dt.Value - whole) * kMsecPerDay);
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 rounds to 86,400,000 ms
    // and becomes day 2 at 0 ms.
    if (msecOfDay >= kMsecPerDay) {
        msecOfDay -= kMsecPerDay;
        days += dt.Value < 0 ? -1 : 1;
    }
}

String pad(int value, int width) {
    return String::number(value).rightJustified(width, u'0');
}

} // namespace

TDateTime FromQDateTime(const QDateTime& dt) {
    const qint64 days = kEpoch.daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / double(kMsecPerDay);
    // The inverse of split: 06:00 on day -1 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime ToQDateTime(TDateTime dt) {
    qint64 days = 0;
    qint64 msec = 0;
    split(dt, days, msec);
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msec)));
}

TDateTime Now() {
    return FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date() {
    return std::trunc(Now().Value);
}

TDateTime EncodeDate(int year, int month, int day) {
    const QDate date(year, month, day);
    // QDate also accepts years outside 1 to 9999, hence the separate range check.
    if (!date.isValid() || year < 1 || year > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return double(kEpoch.daysTo(date));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    // 18:00 is 64,800,000 ms, giving 0.75; the largest time, 86,399,999 ms, fits an int and stays
    // below 1.
    return (((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMsecPerDay);
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    const QDate date = ToQDateTime(dt).date();
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    const QTime time = ToQDateTime(dt).time();
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    msec = time.msec();
}

String FormatDateTime(const String& pattern, TDateTime dt, const TFormatSettings& settings) {
    int year, month, day, hour, minute, second, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, minute, second, msec);

    String out;
    // Set by an hour and kept across separators and quoted text, so on 5 March at 14:07 "dd/mm
    // hh:mm" takes the first mm as 03 and the second as 07.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower)
            ++run;
        if (c == u'"' || c == u'\'') {
            // An unclosed quote runs to the end of the pattern; i then passes the size and the
            // loop ends.
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        switch (lower.unicode()) {
        case u'd':
            out += run >= 2 ? pad(day, 2) : String::number(day);
            break;
        case u'm':
            if (afterHour)
                out += run >= 2 ? pad(minute, 2) : String::number(minute);
            else
                out += run >= 2 ? pad(month, 2) : String::number(month);
            afterHour = false;
            break;
        case u'y':
            // One or two letters give 24 for 2024, three or more give 2024.
            out += run <= 2 ? pad(year % 100, 2) : pad(year, 4);
            break;
        case u'h':
            out += run >= 2 ? pad(hour, 2) : String::number(hour);
            break;
        case u'n':
            out += run >= 2 ? pad(minute, 2) : String::number(minute);
            break;
        case u's':
            out += run >= 2 ? pad(second, 2) : String::number(second);
            break;
        case u'z':
            out += run >= 3 ? pad(msec, 3) : String::number(msec);
            break;
        case u'/':
            out += String(settings.DateSeparator).repeated(run);
            break;
        case u':':
            out += String(settings.TimeSeparator).repeated(run);
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        // Any other letter, even one merely copied, ends the hour's hold on a following m.
        if (lower == u'h')
            afterHour = true;
        else if (lower.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

} // namespace rtl
