#pragma once
// One row of an enumeration text table, and the look-ups over a table.

#include "platform/rtl/String.h"

#include <QStringView>
#include <optional>
#include <span>

// A display text and the value it stands for. The text may be empty; it points into constant
// data that lives as long as the program.
struct EnumerationTableItemT {
    QStringView name;
    int value;
};

using EnumerationTableT = std::span<const EnumerationTableItemT>;

// The text of the first row, in stored order, with that value; nothing when no row has it.
std::optional<String> enumerationText(EnumerationTableT table, int value);

// The value of the first row, in stored order, whose text equals `text` exactly (case and
// diacritics count); nothing when no row has it.
std::optional<int> enumerationValue(EnumerationTableT table, QStringView text);
