// The security library of the in-process NTLM package, built into every program that links this
// file (the object library kolva_security_library): os::Library::Load then answers to both of
// its Windows names, as the system's programs ask for it. A program that checks no accounts
// links nothing of platform/accounts and has no security library, as a system without one.

#include "platform/accounts/NtlmPackage_p.h"
#include "platform/os/Library.h"

namespace os::ntlm {

namespace {

// "security.dll" on the Windows NT family, "Secur32.dll" elsewhere; both are this package.
const Library::Builtin kSecurityLibraries[] = {
    {"secur32.dll", "InitSecurityInterfaceA", reinterpret_cast<void*>(&InitSecurityInterfaceA)},
    {"security.dll", "InitSecurityInterfaceA", reinterpret_cast<void*>(&InitSecurityInterfaceA)},
};

// Nothing refers to this file; its one effect is the table added while the program starts.
[[maybe_unused]] const bool added = (Library::AddBuiltins(kSecurityLibraries), true);

} // namespace

} // namespace os::ntlm
