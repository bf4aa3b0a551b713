#pragma once
// What the system says about the user, the session and the machine.

#include <QByteArray>

namespace os {

// True for root, or for a process that holds the group sudo, wheel or admin among its groups:
// the users allowed to administer this machine.
bool IsPrivilegedUser();

// True when the session came in over the network (SSH_CONNECTION set and not empty).
bool IsRemoteLogin();

// Whether this process is a 32-bit build running on a 64-bit kernel, the way a 32-bit program
// runs under WOW64. False when the system cannot tell (then `known` is false).
bool Is32BitProcessOn64BitSystem(bool& known);

// Loads the shared library at `path`, calls its export `symbol` (no arguments, a one-byte
// Boolean result) and unloads it again. False when the library cannot be loaded or lacks the
// export.
bool CallLibraryPredicate(const QByteArray& path, const char* symbol);

// Asks the VMware hypervisor's backdoor I/O port for its version: true only inside VMware.
// Elsewhere the port read faults in user mode; that fault is caught and the answer is false.
// Any other fault goes to whoever handled it before. On processors without that port: false.
bool ProbeVmwareBackdoor();

// Whether the stack is not executable (data execution prevention): code placed on the stack
// faults when called, which is caught and answered as true. False on processors without a probe.
bool ProbeStackExecutionBlocked();

} // namespace os
