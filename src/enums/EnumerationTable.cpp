/*
 * Both look-ups scan the rows from the top, because a table need not be sorted and a value is not
 * a row index; a miss is an empty optional, not an error.
 */
#include "enums/EnumerationTable.h"

#include <algorithm>

std::optional<String> enumerationText(EnumerationTableT table, int value) {
    const auto row = std::ranges::find(table, value, &EnumerationTableItemT::value);
    if (row == table.end())
        return std::nullopt;
    return row->name.toString();
}

std::optional<int> enumerationValue(EnumerationTableT table, QStringView text) {
    const auto row = std::ranges::find_if(
        table, [text](const EnumerationTableItemT& item) { return item.name == text; });
    if (row == table.end())
        return std::nullopt;
    return row->value;
}
