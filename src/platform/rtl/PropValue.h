#pragma once
// Reading and assigning published properties as text, one rule per kind:
//
//   tkInteger, tkInt64  decimal; assigning reads a number, truncates it toward zero and checks
//                       the type's range ("Range check error")
//   tkChar, tkWChar     the character's code; assigning takes exactly one character
//   tkEnumeration       the identifier (True/False for a Boolean), letter case ignored on
//                       assigning; "Invalid property element: %s" for an unknown one
//   tkSet               member identifiers in ascending order joined by ","; assigning accepts
//                       commas and/or blanks and optional square brackets
//   tkFloat             general format, 15 significant digits, the regional decimal separator;
//                       a TDateTime reads as its day count
//   text kinds          the text itself (8-bit kinds through the ANSI code page)
//   tkVariant           the value's text, empty when unassigned; assigning stores a text value
//   tkMethod            the method type's name; cannot be assigned from text
//   other kinds         "Invalid property type: %s" (tkDynArray: no text form either way)
//
// Text that should be a number and is none fails with "Could not convert variant of type
// (UnicodeString) into type (Double)". Unknown names fail with "Property %s does not exist".
// Failures of the property's own getter or setter propagate unchanged.

#include "platform/rtl/FloatText.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

namespace rtl {

String GetPropText(const QObject* object, const TPropInfo& property);
String GetPropText(const QObject* object, const String& name);
void SetPropText(QObject* object, const TPropInfo& property, const String& value);
void SetPropText(QObject* object, const String& name, const String& value);

// Assigns an enumeration or Boolean property by ordinal (an enumeration's ordinal is its
// value); "Range check error" when the type has no such value.
void SetPropOrdinal(QObject* object, const TPropInfo& property, qint64 ordinal);

// The object that an object property holds, or none. Raises EPropertyConvertError "Invalid
// property type: %s" for a property of another kind.
QObject* GetObjectProp(const QObject* object, const TPropInfo& property);

// The (code, object) pair of a method property, and its assignment from such a pair; raise
// EPropertyConvertError for a property that is no TMethodOf type.
TMethod GetMethodProp(const QObject* object, const TPropInfo& property);
void SetMethodProp(QObject* object, const TPropInfo& property, const TMethod& method);

} // namespace rtl
