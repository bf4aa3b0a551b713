#pragma once
// Checking a user name and password without logging the user on: both sides of an NTLM
// exchange run in this process, and the credentials are valid exactly when the accepting side
// takes the client's final token. The accounts are those of the NTLM account store (setting
// NtlmAccountStore, see platform/accounts/NtlmAccountStore.h). The exchange goes through the
// security library, which a program has when it links kolva_accounts (the NTLM package
// of platform/accounts); without it every check fails as with a missing library.

#include "platform/rtl/String.h"

struct TUtilityCredentials {
    // True when `Username` with `Password` is an account of the store; with an empty `Domain`
    // the security package chooses it. Never raises, shows or logs anything: a wrong password,
    // an unknown user, a missing security library and a name, password or domain with a
    // character outside the ANSI code page all give false. The password and everything derived
    // from it are wiped from memory before the call returns. Validations run one at a time;
    // a second caller waits for the first.
    static bool ValidateUserCredentials(const String& Username, const String& Password,
                                        const String& Domain);
};
