/*
 * Builds the start of an ODBC connection string and decides which account goes into it.
 * GetOdbcConnectionBase takes the first source that applies, and CredentialsHead puts the string
 * together whenever there is an account. The slot look-ups share OpenSlotKey and each open the key
 * anew. The text ends where the data source name belongs, so a caller can append that name
 * directly.
 */
#include "database/OdbcConnectionBase.h"

#include "foundation/u_Utility.h"
#include "platform/ado/ConnectionString.h"
#include "platform/registry/Registry.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/FileName.h"

namespace {

const String kSlotKey = QStringLiteral("\\SOFTWARE\\Tamsolve\\Kolva");

// What the fallback account settings ship with; an administrator replaces them with kolva-reg.
const String kFallbackUser = QStringLiteral("rotwel");
const String kFallbackPassword = QStringLiteral("Tk9wPzm");

// Both values go through ado::ConnectionValue, so that a semicolon in a password does not end the
// PWD part early.
String CredentialsHead(bool exclusive, const String& user, const String& password) {
    return (exclusive
                ? QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Exclusive=1;UID=")
                : QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;UID=")) +
           ado::ConnectionValue(user) + QStringLiteral(";PWD=") + ado::ConnectionValue(password) +
           QStringLiteral(";Data Source=");
}

// Opens the slot key read-only in `registry`; false when it is missing.
bool OpenSlotKey(TRegistry& registry) {
    // The root must be set before KeyExists, which looks below it.
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    return registry.KeyExists(kSlotKey) && registry.OpenKeyReadOnly(kSlotKey);
}

} // namespace

bool IsSlotActive(const String& valueName) {
    TRegistry registry(KEY_READ);
    if (!OpenSlotKey(registry) || !registry.ValueExists(valueName))
        return false;
    return registry.ReadBool(valueName);
}

String GetSlotValue(const String& valueName) {
    TRegistry registry(KEY_READ);
    if (!OpenSlotKey(registry) || !registry.ValueExists(valueName))
        return String();
    return registry.ReadString(valueName);
}

String GetOdbcConnectionBase(bool Exclusive) {
    // With Active01 false and Active02 true, UID02 and PWD02 are used and slot 03 is not looked
    // at. An active slot that lacks its UID or PWD still wins, with empty text for the missing
    // one.
    for (const char* slot : {"01", "02", "03"}) {
        if (IsSlotActive(QStringLiteral("Active") + QLatin1String(slot))) {
            const String user = GetSlotValue(QStringLiteral("UID") + QLatin1String(slot));
            const String password = GetSlotValue(QStringLiteral("PWD") + QLatin1String(slot));
            return CredentialsHead(Exclusive, user, password);
        }
    }
    // Only the presence of this file matters here; its contents are not read.
    const String marker =
        rtl::IncludeTrailingPathDelimiter(TUtility::AppRoot()) + QStringLiteral("tallyground.ini");
    if (rtl::FileExists(marker))
        return CredentialsHead(
            Exclusive, ReadKolvaSetting(QStringLiteral("OdbcFallbackUser"), kFallbackUser),
            ReadKolvaSetting(QStringLiteral("OdbcFallbackPassword"), kFallbackPassword));
    // Without an account the UID and PWD parts are left out altogether, not passed as empty
    // values.
    return Exclusive
               ? QStringLiteral(
                     "Provider=MSDASQL.1;Persist Security Info=False;Exclusive=1;Data Source=")
               : QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=");
}
