#pragma once
// The accounts that the NTLM package accepts: a file in Samba's smbpasswd format whose path is
// the setting NtlmAccountStore (see platform/registry/Settings.h), shipped default
// ntlm.smbpasswd in the configuration folder (/etc/kolva/ in a system installation). One
// account a line:
//     name:uid:LM hash:NT hash:[flags]:LCT-hex time:
// The NT hash is 32 hex digits, the MD4 of the password's UTF-16LE bytes, e.g. from
//     printf %s "$PASSWORD" | iconv -t UTF-16LE | openssl dgst -md4 -provider legacy
// Only user accounts count (flag U, or no flags field in the oldest form of the file); disabled
// (D) and locked (L) accounts, entries without an NT hash ("NO PASSWORD..." or "XXX...") and
// lines beginning with "#" hold no account. Names are compared without regard to case. A store
// that everyone may write is not trusted and holds no accounts. Its hashes open the accounts to
// NTLM as the passwords would: give the file to root and the group that may check accounts.

#include "platform/os/SecretBytes.h"
#include "platform/rtl/String.h"

namespace os::ntlm {

// The path of the account store, read from the setting on every call.
String AccountStorePath();

// The 16-byte NT hash of the account `user` in the store at `path`; empty when the store cannot
// be read or holds no usable account of that name. Never raises.
SecretBytes FindAccountHash(const String& path, QStringView user);

} // namespace os::ntlm
