#pragma once
// Regional settings: separators and patterns taken once from the user's locale.

#include "platform/rtl/String.h"

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    String ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    String CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;  // the sixteen negative forms, as Windows numbers them
    int CurrencyDecimals = 2;

    // Settings of the named locale ("nl_NL", "C", ...), through QLocale.
    static TFormatSettings FromLocale(const String& localeName);
};

// The process-wide settings, filled from the user's locale (LANG, LC_ALL) on first use.
const TFormatSettings& FormatSettings();

// Replaces the process-wide settings; tests use it to run under chosen regional settings.
void SetFormatSettings(const TFormatSettings& settings);
