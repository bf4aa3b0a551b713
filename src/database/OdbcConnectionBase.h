#pragma once
// The head of an ODBC connection string with the credentials of the database account, from
// the credential slots under HKEY_LOCAL_MACHINE\SOFTWARE\Tamsolve\Kolva (read afresh on every
// call, never written).

#include "platform/rtl/String.h"

// The head, ending in "Data Source=": the user and password of the first of the slots 01, 02,
// 03 whose Active value is true; else, when "tallyground.ini" exists in the program folder,
// the settings OdbcFallbackUser and OdbcFallbackPassword; else no credentials. A user name or
// password holding ";", "{" or "}" is put in braces. A slot value of the wrong registry type
// raises ERegistryException.
String GetOdbcConnectionBase(bool Exclusive);

// The value `valueName` of the slot key as a Boolean (a 32-bit integer, non-zero true); false
// when the key or value is missing. Raises ERegistryException for another type.
bool IsSlotActive(const String& valueName);

// The value `valueName` of the slot key as text; empty when the key or value is missing.
// Raises ERegistryException for a value that is not text.
String GetSlotValue(const String& valueName);
