#pragma once
// The helpers of DatabaseConnectie that its tests reach; not for other callers.

#include "platform/ado/Recordset.h"

namespace databaseconnectie {

// `path` without a leading "\\?\" long-path prefix, its "." and ".." segments resolved.
String NormalizeFolder(const String& path);

// Reads the field `fieldName` of the current record of `rs` into `value`, unless `error` is
// set already. Empty counts as Null. With `nullIsError` a Null gives integer 0 and sets
// `error`; otherwise a Null becomes the default of the variant type code `typeCode`: 0 for the
// numbers and dates (2, 3, 4, 5, 7), empty text for 8, 72 and 256, false for 11, else 0.
// A missing field raises the platform's error.
void ReadField(int typeCode, const ado::Recordset& rs, const String& fieldName, OleVariant& value,
               bool& error, bool nullIsError);

} // namespace databaseconnectie
