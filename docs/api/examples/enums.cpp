// The example of the page Kolva::enums (docs/api/enums.md), compiled by scripts/consumer-check.sh.

#include "enums/EnumerationTexts.h"

// Whether the stored value and the text a user chose are the same payment frequency.
bool IsChosenFrequency(int stored, QStringView chosen) {
    //! [example]
    // The text of a value, "Kwartaal" for 3; nothing for a value that no row has.
    const std::optional<String> text = enumerationText(PaymentFrequencyTexts, stored);
    // The value of a text, 1 for "Maand"; nothing for a text that no row has (case counts).
    const std::optional<int> value = enumerationValue(PaymentFrequencyTexts, chosen);
    return text && value == stored;
    //! [example]
}
