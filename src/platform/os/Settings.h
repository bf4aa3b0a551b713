#pragma once
// The settings of this system that an administrator may change: REG_SZ values under
// HKEY_LOCAL_MACHINE\SOFTWARE\tamsolve\kolva\, set with kolva-reg, e.g.
//     kolva-reg add "HKLM\SOFTWARE\tamsolve\kolva" /v UpdateServer /d http://updates.example/
// Known names: UpdateServer, Proxy, ComponentPublisher, ComponentTrustAnchors,
// ComponentCrlFolder, ComponentTimestampAnchors, ComponentAllowDowngrade, ComponentMaxSize,
// OdbcFallbackUser, OdbcFallbackPassword, NtlmAccountStore. Each feature passes the default it
// ships with.

#include "platform/rtl/String.h"

// The setting `name` as it is stored now (read afresh on every call; REG_SZ or REG_EXPAND_SZ,
// unexpanded, an empty text included). `shippedDefault` when the key or value is absent, holds
// another type, or the machine hive cannot be read. Never raises.
String ReadKolvaSetting(const String& name, const String& shippedDefault);
