// The example of the page Kolva::enums (docs/api/enums.md), compiled by scripts/consumer-check.sh.

#include "enums/EnumerationTexts.h"

String FrequencyText(int value) {
    //! [example]
    // The text of a value: "Kwartaal" for 3.
    const std::optional<String> text = enumerationText(PaymentFrequencyTexts, value);
    // And back: 1 for "Maand"; nothing for a text that is not in the table.
    const std::optional<int> monthly = enumerationValue(PaymentFrequencyTexts, u"Maand");
    return text.value_or(QStringLiteral("onbekend (%1)").arg(monthly.value_or(0)));
    //! [example]
}
