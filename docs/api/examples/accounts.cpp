// The example of the page Kolva::accounts (docs/api/accounts.md), compiled by
// scripts/consumer-check.sh.

#include "foundation/u_Utility.h"
#include "platform/accounts/NtlmAccountStore.h"

// Whether the user may unlock the office database: an account of the NTLM store.
bool MayUnlock(const String& user, const String& password) {
    //! [example]
    // The store the setting NtlmAccountStore names (/etc/kolva/ntlm.smbpasswd by default).
    if (os::ntlm::AccountStorePath().isEmpty())
        return false;
    // Both sides of an NTLM exchange in this process; the password is wiped afterwards.
    return TUtility::ValidateUserCredentials(user, password, String());
    //! [example]
}
