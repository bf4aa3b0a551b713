#include "platform/rtl/FormatSettings.h"

#include <QLocale>
#include <mutex>

namespace {

QChar firstSeparator(const QString& pattern, QChar fallback) {
    for (QChar c : pattern)
        if (!c.isLetter() && c != u'\'')
            return c;
    return fallback;
}

// Translates a Qt date pattern (d, M, y) into the system's own letters (d, m, y).
String toShortDateFormat(const QString& qtPattern) {
    String result = qtPattern;
    result.replace(u'M', u'm');
    return result;
}

TFormatSettings& current() {
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system().name());
    return settings;
}

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

} // namespace

TFormatSettings TFormatSettings::FromLocale(const String& localeName) {
    const QLocale locale(localeName);
    TFormatSettings s;
    if (locale.language() == QLocale::C)
        return s; // the POSIX locale: the neutral defaults of the struct
    s.DecimalSeparator = locale.decimalPoint().at(0);
    s.ThousandSeparator =
        locale.groupSeparator().isEmpty() ? QChar(u' ') : locale.groupSeparator().at(0);
    const QString datePattern = locale.dateFormat(QLocale::ShortFormat);
    s.DateSeparator = firstSeparator(datePattern, u'/');
    s.TimeSeparator = firstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
    s.ShortDateFormat = toShortDateFormat(datePattern);
    s.CurrencyString = locale.currencySymbol();
    // Where the symbol stands and whether a blank follows it, read off a formatted amount.
    const QString sample = locale.toCurrencyString(1.0);
    const bool symbolFirst = sample.startsWith(s.CurrencyString);
    const bool spaced = sample.contains(u' ') || sample.contains(QChar(0xA0));
    s.CurrencyFormat = symbolFirst ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    s.NegCurrFormat = symbolFirst ? (spaced ? 12 : 1) : (spaced ? 8 : 5);
    return s;
}

const TFormatSettings& FormatSettings() {
    std::lock_guard lock(settingsMutex());
    return current();
}

void SetFormatSettings(const TFormatSettings& settings) {
    std::lock_guard lock(settingsMutex());
    current() = settings;
}
