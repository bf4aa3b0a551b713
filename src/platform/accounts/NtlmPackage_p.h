#pragma once
// The in-process NTLM package behind the function table of the built-in security libraries.
//
// The client side (InitializeSecurityContextA, outbound credentials with an ANSI identity)
// sends NEGOTIATE, then answers the CHALLENGE with an NTLMv2 AUTHENTICATE; with no domain in the
// identity it uses the domain the server names in its challenge. The accepting side
// (AcceptSecurityContext, inbound credentials) answers NEGOTIATE with a CHALLENGE carrying a
// fresh random server challenge, then accepts an AUTHENTICATE exactly when its NTLMv2 proof
// matches the account's NT hash in the account store; anything else (NTLMv1 or anonymous
// responses, unknown, disabled or locked accounts, a wrong password) is SEC_E_LOGON_DENIED. The
// accounts are this machine's own, so the domain only enters the proof, as for a workgroup
// machine's accounts. Passwords, hashes and keys live in wiped memory and are dropped as soon as
// the step that needs them is done; the handles are the package's, one table for all threads.

#include "platform/os/Sspi.h"

namespace os::ntlm {

// The largest token either side writes, as the package information reports it.
inline constexpr quint32 kMaxToken = 2888;

// The export InitSecurityInterfaceA of the built-in security libraries: the package's function
// table, never null.
sspi::SecurityFunctionTableA* InitSecurityInterfaceA();

} // namespace os::ntlm
