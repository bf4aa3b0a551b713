/*
 * Keeps the lines in a QStringList and range-checks indexes before touching it, so that a bad
 * index raises a list error instead of reaching the container.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exception.h"

TStringList::~TStringList() = default;

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        rtl::ListIndexError(index);
}

const String& TStringList::Strings(int index) const {
    checkIndex(index);
    return lines_[index];
}

void TStringList::setStrings(int index, const String& value) {
    checkIndex(index);
    lines_[index] = value;
}

int TStringList::Add(const String& line) {
    lines_.append(line);
    return Count() - 1;
}

void TStringList::Insert(int index, const String& line) {
    // An index equal to Count() is allowed here, unlike in checkIndex, and appends.
    if (index < 0 || index > Count())
        rtl::ListIndexError(index);
    lines_.insert(index, line);
}

void TStringList::Delete(int index) {
    checkIndex(index);
    lines_.removeAt(index);
}
