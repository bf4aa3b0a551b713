#pragma once
// The text form of connection strings: "Keyword=value" entries separated by ";". A value may
// stand in braces, ODBC's form ("{a;b}", "}}" for "}"), or in double or single quotes, the
// OLE DB form (the quote doubled inside). Keywords are compared without regard to case.

#include "platform/rtl/String.h"

#include <vector>

namespace ado {

struct TConnectionAttribute {
    String Name;  // trimmed
    String Value; // without its braces or quotes; trimmed unless it was enclosed
};
using TConnectionAttributes = std::vector<TConnectionAttribute>;

// The entries of `text` in order. Raises EOleException "Format of the initialization string
// does not conform to the OLE DB specification." for an entry without "=" or a brace or quote
// that is not closed.
TConnectionAttributes ParseConnectionString(const String& text);

// The value of the first entry called `name`; `fallback` when there is none.
String AttributeValue(const TConnectionAttributes& attributes, const String& name,
                      const String& fallback = String());

// `value` as an entry may hold it: unchanged unless it holds ";", "{" or "}", begins with a
// quote or begins or ends with a blank, in which case it is put in braces with every "}"
// doubled, so that it arrives whole and cannot end its entry or add another.
String ConnectionValue(const String& value);

// `text` with the value of every PWD and Password entry replaced by "*****", braced and quoted
// values and those nested in a quoted value included. A malformed string is masked from the
// first password entry to its end. Never raises.
String MaskPassword(const String& text);

} // namespace ado
