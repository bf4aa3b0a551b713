#pragma once
// What this machine calls itself on the network.

#include "platform/rtl/String.h"

namespace os {

// The host name as the kernel holds it (possibly with its domain); empty when it can't be read.
String HostName();
// This machine's NetBIOS-style name: the host name's first label, upper case, at most 15
// characters; empty when the host name can't be read.
String MachineName();
// The DNS domain this machine belongs to, without a trailing dot: the NIS domain name where one
// is set, else what follows the first label of the host name, which is first resolved to its
// canonical name when it has no dot. Empty when neither tells; the resolving may block on DNS.
String DomainName();

} // namespace os
