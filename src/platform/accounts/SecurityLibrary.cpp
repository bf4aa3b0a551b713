// The security library of the in-process NTLM package, built into every program that links
// kolva_accounts (its link options ask for this file by kolva_security_libraries_added):
// os::Library::Load then answers to both of its Windows names, as the system's programs ask for
// it. A program that checks no accounts links nothing of platform/accounts and has no security
// library, as a system without one.

#include "platform/accounts/NtlmPackage_p.h"
#include "platform/os/Library.h"

namespace os::ntlm {

namespace {

// "security.dll" on the Windows NT family, "Secur32.dll" elsewhere; both are this package.
const Library::Builtin kSecurityLibraries[] = {
    {"secur32.dll", "InitSecurityInterfaceA", reinterpret_cast<void*>(&InitSecurityInterfaceA)},
    {"security.dll", "InitSecurityInterfaceA", reinterpret_cast<void*>(&InitSecurityInterfaceA)},
};

} // namespace

} // namespace os::ntlm

// Nothing calls into this file; its one effect is the table added while the program starts, and
// this name is what the linker is asked for so that it keeps the file.
extern "C" {
extern const bool kolva_security_libraries_added;
const bool kolva_security_libraries_added =
    (os::Library::AddBuiltins(os::ntlm::kSecurityLibraries), true);
}
