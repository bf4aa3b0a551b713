#pragma once
// TWinDetect: which Windows the program runs on, and what the user, the session and the
// machine are. Class-level functions only; nothing is cached.
//
// The version predicates read a Windows version record. This system reports none, so here
// every version predicate answers false and GetOSVersionText is empty. A record can be put in
// place with foundation::ScopedWinVersion (a compatibility layer, tests).

#include "platform/rtl/String.h"

#include <optional>

// The four fields of the Windows version record that the predicates read. Platform 0 is
// Win32s, 1 the Windows 9x line, 2 NT.
struct TOSVersionInfo {
    quint32 dwPlatformId = 0;
    quint32 dwMajorVersion = 0;
    quint32 dwMinorVersion = 0;
    quint32 dwBuildNumber = 0;
};

struct TWinDetect {
    TWinDetect() = delete;

    static bool IsWin31();         // platform 0
    static bool IsWin95();         // 9x 4.0 before OSR2 (build below 1111)
    static bool IsWin95OSR2();     // 9x, major >= 4, minor 0
    static bool IsWin98();         // 9x, major >= 4, minor >= 1
    static bool IsWin98SE();       // 9x 4.10 from build 2222 on, before ME
    static bool IsWinMe();         // 9x, major >= 4, minor >= 90
    static bool IsWinNT();         // platform 2
    static bool IsWin2000();       // NT, major >= 5
    static bool IsWinXP();         // NT 5.1 and up within 5, neither Vista nor 7
    static bool IsWinVista();      // NT, major >= 6, not 7
    static bool IsWin7();          // NT, major >= 6, minor >= 1, build >= 7600
    static bool BeforeVistaWin7(); // major <= 6, neither Vista nor 7
    static bool IsWin9xFamily();
    static bool IsWinNTFamily();

    // The display name of the running Windows ("Windows 7", "Windows XP", ...); empty when no
    // predicate recognises it.
    static String GetOSVersionText();
    // The display name of an NT edition from the product type, the value "ProductType" of
    // HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\ProductOptions; "[NT Variant]" when
    // it is not NT or the type is unknown. A missing key or value counts as an unknown type.
    static String GetNTType();

    // True when this process is a 32-bit build on a 64-bit system. Raises Exception "Invalid
    // handle!" when the system cannot say.
    static bool Is64Bit();
    // Always on the 9x line; otherwise root or a member of sudo, wheel or admin.
    static bool IsAdministrator();
    // True in a session that came in over the network (SSH).
    static bool IsRemoteSession();
    // The answer of IsRunningInsideVirtualMachine in the helper library /vmcheck.dll (the root
    // of the system, where Windows had c:\); false when it or its export is missing.
    static bool IsInVirtualPC();
    // True inside VMware, asked through the hypervisor's backdoor port; false elsewhere.
    static bool IsInsideVMWare();
    static bool IsRunningInVirtualMachine();

    // Wildcard match without regard to ASCII case: "?" matches one character (or none at the
    // end), "*" matches the rest at once.
    static bool IsLike(const String& aString, const String& aPattern);

    // The version record the predicates read: the one in place, else the system's (none here).
    static std::optional<TOSVersionInfo> VersionRecord();
};

namespace foundation {

// Puts `record` (or no record at all) in place of the system's for every thread, for the
// lifetime of the object; the previous one comes back afterwards.
class ScopedWinVersion {
public:
    explicit ScopedWinVersion(std::optional<TOSVersionInfo> record);
    ~ScopedWinVersion();
    ScopedWinVersion(const ScopedWinVersion&) = delete;
    ScopedWinVersion& operator=(const ScopedWinVersion&) = delete;

private:
    std::optional<std::optional<TOSVersionInfo>> previous_;
};

} // namespace foundation
