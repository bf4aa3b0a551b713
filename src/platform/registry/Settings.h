#pragma once
// The settings of this system that an administrator may change: REG_SZ values under
// HKEY_LOCAL_MACHINE\SOFTWARE\tamsolve\kolva\, set with kolva-reg, e.g.
//     kolva-reg add "HKLM\SOFTWARE\tamsolve\kolva" /v UpdateServer /d http://updates.example/
// Known names: UpdateServer, UpdateServerMinRate, UpdateServerMinRateTime, Proxy,
// ComponentPublisher, ComponentTrustAnchors, ComponentCrlFolder, ComponentTimestampAnchors,
// ComponentAllowDowngrade, ComponentMaxSize, ComponentRunTimeout, OdbcFallbackUser,
// OdbcFallbackPassword, NtlmAccountStore. Each feature passes the default it ships with.

#include "platform/rtl/String.h"

// The setting `name` as it is stored now (read afresh on every call; REG_SZ or REG_EXPAND_SZ,
// unexpanded, an empty text included). `shippedDefault` when the key or value is absent, holds
// another type, or the machine hive cannot be read. Never raises.
String ReadKolvaSetting(const String& name, const String& shippedDefault);

// The setting `name` read as a whole number above zero (blanks around it allowed);
// `shippedDefault` when it is absent or holds anything else. Never raises.
qint64 ReadKolvaCount(const String& name, qint64 shippedDefault);

// Empty when the machine settings can be read now; otherwise, in Dutch, why not and what puts
// it right: the machine hive holds a write stopped halfway that this process may not undo, so
// ReadKolvaSetting answers shipped defaults that are not the administrator's choice. A process
// that may write the hive undoes that write here and gets empty. Never raises.
String MachineSettingsUnreadable();
