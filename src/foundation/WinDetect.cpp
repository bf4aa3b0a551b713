#include "foundation/WinDetect.h"

#include "platform/os/SystemInfo.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

#include <mutex>
#include <utility>

namespace {

using Rec = TOSVersionInfo;

constexpr quint32 kWin32s = 0, kWindows9x = 1, kWindowsNT = 2;

bool Win31(const Rec& r) {
    return r.dwPlatformId == kWin32s;
}
bool Win9x4(const Rec& r) {
    return r.dwPlatformId == kWindows9x && r.dwMajorVersion >= 4;
}
// On the 9x line the low word of the build number is the build; the high word repeats the
// version.
quint32 Build9x(const Rec& r) {
    // For example, 0x040A08AE holds version 4.10 in its high word and build 0x08AE, 2222, in its
    // low word.
    return r.dwBuildNumber & 0xFFFF;
}
bool Win95OSR2(const Rec& r) {
    return Win9x4(r) && r.dwMinorVersion == 0;
}
bool Win95(const Rec& r) {
    return Win95OSR2(r) && r.dwMajorVersion == 4 && Build9x(r) < 1111;
}
// Also true for ME, whose minor version is 90; Win98SE has to exclude it explicitly.
bool Win98(const Rec& r) {
    return Win9x4(r) && r.dwMinorVersion >= 1;
}
bool WinMe(const Rec& r) {
    return Win9x4(r) && r.dwMinorVersion >= 90;
}
bool Win98SE(const Rec& r) {
    return Win98(r) && !WinMe(r) && Build9x(r) >= 2222;
}
bool WinNT(const Rec& r) {
    return r.dwPlatformId == kWindowsNT;
}
// A lower bound only: XP, Vista and 7 records pass as well, so callers ask for those first.
bool Win2000(const Rec& r) {
    return WinNT(r) && r.dwMajorVersion >= 5;
}
bool Win7(const Rec& r) {
    return WinNT(r) && r.dwMajorVersion >= 6 && r.dwMinorVersion >= 1 && r.dwBuildNumber >= 7600;
}
bool WinVista(const Rec& r) {
    return WinNT(r) && r.dwMajorVersion >= 6 && !Win7(r);
}
// 5.1 and 5.2 pass; 5.0 does not and is left to Win2000.
bool WinXP(const Rec& r) {
    return WinNT(r) && r.dwMajorVersion == 5 && r.dwMinorVersion >= 1 && !WinVista(r) && !Win7(r);
}
// The platform is not tested, so a 9x record of 4.10 passes just as NT 5.1 does. NT 6.0 meets the
// bound on the major version but is removed by WinVista.
bool BeforeVista(const Rec& r) {
    return r.dwMajorVersion <= 6 && !WinVista(r) && !Win7(r);
}
bool Win9xFamily(const Rec& r) {
    return !Win31(r) && (Win95(r) || Win95OSR2(r) || Win98(r) || Win98SE(r) || WinMe(r));
}
bool WinNTFamily(const Rec& r) {
    return !Win31(r) && (WinNT(r) || Win2000(r) || WinXP(r) || WinVista(r) || Win7(r));
}

// The record in place of the system's, when one is.
std::mutex overrideMutex;
// The outer optional tells whether a replacement is in place, the inner one whether it holds a
// record. An outer value with an empty inner one means "no Windows", which differs from having no
// replacement.
std::optional<std::optional<Rec>> overrideRecord;

bool Ask(bool (*predicate)(const Rec&)) {
    // Works on a copy, so the predicate runs after the mutex is released.
    const std::optional<Rec> record = TWinDetect::VersionRecord();
    return record && predicate(*record);
}

String ProductType() {
    TRegistry registry(KEY_READ);
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    // A failed open gives an empty type, which GetNTType answers with its variant text.
    if (!registry.OpenKeyReadOnly(
            QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\ProductOptions")))
        return String();
    return registry.ReadString(QStringLiteral("ProductType"));
}

} // namespace

std::optional<TOSVersionInfo> TWinDetect::VersionRecord() {
    const std::lock_guard lock(overrideMutex);
    if (overrideRecord)
        return *overrideRecord;
    return std::nullopt; // no Windows underneath
}

bool TWinDetect::IsWin31() {
    return Ask(Win31);
}
bool TWinDetect::IsWin95() {
    return Ask(Win95);
}
bool TWinDetect::IsWin95OSR2() {
    return Ask(Win95OSR2);
}
bool TWinDetect::IsWin98() {
    return Ask(Win98);
}
bool TWinDetect::IsWin98SE() {
    return Ask(Win98SE);
}
bool TWinDetect::IsWinMe() {
    return Ask(WinMe);
}
bool TWinDetect::IsWinNT() {
    return Ask(WinNT);
}
bool TWinDetect::IsWin2000() {
    return Ask(Win2000);
}
bool TWinDetect::IsWinXP() {
    return Ask(WinXP);
}
bool TWinDetect::IsWinVista() {
    return Ask(WinVista);
}
bool TWinDetect::IsWin7() {
    return Ask(Win7);
}
bool TWinDetect::BeforeVistaWin7() {
    return Ask(BeforeVista);
}
bool TWinDetect::IsWin9xFamily() {
    return Ask(Win9xFamily);
}
bool TWinDetect::IsWinNTFamily() {
    return Ask(WinNTFamily);
}

String TWinDetect::GetOSVersionText() {
    const std::optional<Rec> record = VersionRecord();
    if (!record)
        return String();
    // One copy of the record serves the whole chain, so these tests cannot see different records
    // if another thread replaces it.
    const Rec& r = *record;
    if (Win7(r))
        return QStringLiteral("Windows 7");
    if (WinVista(r))
        return QStringLiteral("Windows Vista");
    if (WinXP(r))
        return QStringLiteral("Windows XP");
    // ME and 98SE must be asked before Win98, which accepts both: 4.90 is ME, 4.10 build 2222 is
    // 98SE, and 4.10 build 1998 gets as far as Win98.
    if (WinMe(r))
        return QStringLiteral("Windows ME");
    if (Win98SE(r))
        return QStringLiteral("Windows 98SE");
    if (Win98(r))
        return QStringLiteral("Windows 98");
    if (Win95OSR2(r))
        return QStringLiteral("Windows 95B");
    if (Win95(r))
        return QStringLiteral("Windows 95A");
    // NT records older than XP arrive here, such as 4.0 and 5.0; their name depends on the product
    // type in the registry.
    if (WinNT(r))
        return GetNTType();
    return String();
}

String TWinDetect::GetNTType() {
    const String variant = QStringLiteral("[NT Variant]");
    if (!IsWinNT())
        return variant;
    const String type = rtl::UpperCase(ProductType());
    if (type == u"WINNT") {
        // Newest first, because IsWin2000 is true for every NT version from 5 on.
        if (IsWin7())
            return QStringLiteral("Windows 7");
        if (IsWinVista())
            return QStringLiteral("Windows Vista");
        if (IsWinXP())
            return QStringLiteral("Windows XP");
        if (IsWin2000())
            return QStringLiteral("Windows 2000 Professional");
        return QStringLiteral("Windows NT Workstation");
    }
    if (type == u"SERVERNT") {
        // Has to come before IsWin2000, which a 5.2 record satisfies too.
        if (IsWinXP())
            return QStringLiteral("Windows XP Server");
        if (IsWin2000())
            return QStringLiteral("Windows 2000 Server");
        return QStringLiteral("Windows NT Server");
    }
    if (type == u"LANMANNT")
        return QStringLiteral("Windows 2000 Advanced Server");
    return variant;
}

bool TWinDetect::Is64Bit() {
    bool known = false;
    const bool result = os::Is32BitProcessOn64BitSystem(known);
    // A false `result` alone is ambiguous; `known` separates "no" from "cannot tell".
    if (!known)
        throw Exception(QStringLiteral("Invalid handle!"));
    return result;
}

bool TWinDetect::IsAdministrator() {
    const std::optional<Rec> record = VersionRecord();
    if (record && Win9xFamily(*record))
        return true;
    // Without a Windows record this system's own rule decides.
    if (record && !WinNTFamily(*record))
        return false;
    return os::IsPrivilegedUser();
}

bool TWinDetect::IsRemoteSession() {
    return os::IsRemoteLogin();
}

bool TWinDetect::IsInVirtualPC() {
    return os::CallLibraryPredicate("/vmcheck.dll", "IsRunningInsideVirtualMachine");
}

bool TWinDetect::IsInsideVMWare() {
    return os::ProbeVmwareBackdoor();
}

bool TWinDetect::IsRunningInVirtualMachine() {
    // The VMware probe runs only when the library check says no.
    return IsInVirtualPC() || IsInsideVMWare();
}

bool TWinDetect::IsLike(const String& aString, const String& aPattern) {
    const String text = rtl::UpperCase(aString);
    const String pattern = rtl::UpperCase(aPattern);
    const qsizetype common = qMin(text.size(), pattern.size());
    // Compares position by position over the shorter length; a "*" reached here accepts at once,
    // so "KOL*" matches "kolva" at the fourth character.
    for (qsizetype i = 0; i < common; ++i) {
        if (pattern[i] == u'*')
            return true;
        if (pattern[i] != u'?' && pattern[i] != text[i])
            return false;
    }
    // Text is left over and no "*" was met: "abc" does not match "ab".
    if (text.size() > pattern.size())
        return false;
    // The text has run out, so the remaining pattern may hold only wildcards: "ab" matches "ab*"
    // and "ab?", but not "abc".
    for (qsizetype i = common; i < pattern.size(); ++i)
        if (pattern[i] != u'*' && pattern[i] != u'?')
            return false;
    return true;
}

namespace foundation {

ScopedWinVersion::ScopedWinVersion(std::optional<TOSVersionInfo> record) {
    const std::lock_guard lock(overrideMutex);
    // The conversion always fills the outer optional, so passing an empty record puts "no Windows"
    // in place rather than removing the replacement.
    previous_ = std::exchange(overrideRecord, std::optional<std::optional<Rec>>(record));
}

ScopedWinVersion::~ScopedWinVersion() {
    const std::lock_guard lock(overrideMutex);
    // Restores what this object found, so nested objects must end in reverse order of creation;
    // otherwise an outdated record would come back.
    overrideRecord = previous_;
}

} // namespace foundation
