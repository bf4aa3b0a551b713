#include "foundation/u_Utility.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using foundation::ScopedWinVersion;

struct Predicate {
    const char* name;
    bool (*ask)();
};

// A predicate missing here is not checked by the version tests; the names must match the words
// used in the table of expected sets.
const Predicate kPredicates[] = {
    {"IsWin31", TWinDetect::IsWin31},
    {"IsWin95", TWinDetect::IsWin95},
    {"IsWin95OSR2", TWinDetect::IsWin95OSR2},
    {"IsWin98", TWinDetect::IsWin98},
    {"IsWin98SE", TWinDetect::IsWin98SE},
    {"IsWinMe", TWinDetect::IsWinMe},
    {"IsWinNT", TWinDetect::IsWinNT},
    {"IsWin2000", TWinDetect::IsWin2000},
    {"IsWinXP", TWinDetect::IsWinXP},
    {"IsWinVista", TWinDetect::IsWinVista},
    {"IsWin7", TWinDetect::IsWin7},
    {"BeforeVistaWin7", TWinDetect::BeforeVistaWin7},
    {"IsWin9xFamily", TWinDetect::IsWin9xFamily},
    {"IsWinNTFamily", TWinDetect::IsWinNTFamily},
};

// The predicates that answer true.
QSet<QString> TruePredicates() {
    QSet<QString> names;
    for (const Predicate& p : kPredicates)
        if (p.ask())
            names.insert(QString::fromLatin1(p.name));
    return names;
}

void SetProductType(const QString& type) {
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    // Removes what the previous case wrote, so a null type really leaves no key. An empty type is
    // not null and is written as an empty value.
    reg.DeleteKey("\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    if (type.isNull())
        return;
    ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions", true));
    reg.WriteString("ProductType", type);
}

TEST(WinDetect, ThisSystemReportsNoWindowsSoEveryPredicateIsFalse) {
    EXPECT_EQ(TWinDetect::VersionRecord(), std::nullopt);
    EXPECT_TRUE(TruePredicates().isEmpty()) << TruePredicates().values().join(' ').toStdString();
    EXPECT_EQ(TWinDetect::GetOSVersionText(), "");
    EXPECT_EQ(TWinDetect::GetNTType(), "[NT Variant]");
}

TEST(WinDetect, VersionRecordsGiveThePredicatesAndTexts) {
    kolva::test::TempRegistry hives;
    const QString NT = "IsWinNT IsWinNTFamily";
    const struct {
        // Platform, major, minor and build: platform 2 is the NT line, 1 the 9x line and 0 the 3.1
        // line. For 9x the low word of the last number is the build: 0x040A07CE is 4.10 build
        // 1998, and 0x040A08AE is 4.10 build 2222, the 98SE row.
        TOSVersionInfo record;
        // Compared without regard to case, as the rows with ServerNt, WINNT and serverNT show.
        QString productType; // null: no key
        // Predicates overlap: IsWin2000 holds from major version 5 on, and BeforeVistaWin7 for
        // every row below 6. Version 10.0 counts as Vista and 6.2 as 7, so IsWin7 does not mean
        // exactly 6.1; build 7100 of 6.1 still counts as Vista.
        QString truePredicates;
        QString text;
        // Depends on the product type for NT records: with ServerNT, 6.1.7601 gives Windows 7 as
        // text but Windows 2000 Server here. Records of the other platforms give "[NT Variant]".
        QString ntType;
    } cases[] = {
        {{2, 6, 1, 7601}, "WinNT", NT + " IsWin2000 IsWin7", "Windows 7", "Windows 7"},
        {{2, 6, 1, 7100}, "WinNT", NT + " IsWin2000 IsWinVista", "Windows Vista", "Windows Vista"},
        {{2, 6, 0, 6002}, "WinNT", NT + " IsWin2000 IsWinVista", "Windows Vista", "Windows Vista"},
        // A newer Windows is judged by what it reports.
        {{2, 6, 2, 9200}, "WinNT", NT + " IsWin2000 IsWin7", "Windows 7", "Windows 7"},
        {{2, 10, 0, 19045},
         "WinNT",
         NT + " IsWin2000 IsWinVista",
         "Windows Vista",
         "Windows Vista"},
        // A server of Vista or later reads as 2000 Server when asked for its edition.
        {{2, 6, 1, 7601}, "ServerNT", NT + " IsWin2000 IsWin7", "Windows 7", "Windows 2000 Server"},
        {{2, 5, 2, 3790},
         "ServerNT",
         NT + " IsWin2000 IsWinXP BeforeVistaWin7",
         "Windows XP",
         "Windows XP Server"},
        {{2, 5, 1, 2600},
         "WinNT",
         NT + " IsWin2000 IsWinXP BeforeVistaWin7",
         "Windows XP",
         "Windows XP"},
        {{2, 5, 0, 2195},
         "ServerNt",
         NT + " IsWin2000 BeforeVistaWin7",
         "Windows 2000 Server",
         "Windows 2000 Server"},
        {{2, 5, 0, 2195},
         "WINNT",
         NT + " IsWin2000 BeforeVistaWin7",
         "Windows 2000 Professional",
         "Windows 2000 Professional"},
        {{2, 5, 0, 2195},
         "LanmanNT",
         NT + " IsWin2000 BeforeVistaWin7",
         "Windows 2000 Advanced Server",
         "Windows 2000 Advanced Server"},
        {{2, 5, 0, 2195},
         "Terminal",
         NT + " IsWin2000 BeforeVistaWin7",
         "[NT Variant]",
         "[NT Variant]"},
        {{2, 5, 0, 2195},
         QString(),
         NT + " IsWin2000 BeforeVistaWin7",
         "[NT Variant]",
         "[NT Variant]"},
        {{2, 4, 0, 1381},
         "WinNT",
         NT + " BeforeVistaWin7",
         "Windows NT Workstation",
         "Windows NT Workstation"},
        {{2, 4, 0, 1381},
         "serverNT",
         NT + " BeforeVistaWin7",
         "Windows NT Server",
         "Windows NT Server"},
        // The 9x line keeps its version in the high word of the build number.
        {{1, 4, 0, 0x040003B6},
         "WinNT",
         "IsWin95 IsWin95OSR2 IsWin9xFamily BeforeVistaWin7",
         "Windows 95B",
         "[NT Variant]"},
        {{1, 4, 0, 0x04000457},
         "WinNT",
         "IsWin95OSR2 IsWin9xFamily BeforeVistaWin7",
         "Windows 95B",
         "[NT Variant]"},
        {{1, 4, 10, 0x040A07CE},
         "",
         "IsWin98 IsWin9xFamily BeforeVistaWin7",
         "Windows 98",
         "[NT Variant]"},
        {{1, 4, 10, 0x040A08AE},
         "",
         "IsWin98 IsWin98SE IsWin9xFamily BeforeVistaWin7",
         "Windows 98SE",
         "[NT Variant]"},
        {{1, 4, 90, 0x045A0BB8},
         "",
         "IsWin98 IsWinMe IsWin9xFamily BeforeVistaWin7",
         "Windows ME",
         "[NT Variant]"},
        {{0, 3, 10, 0}, "", "IsWin31 BeforeVistaWin7", "", "[NT Variant]"},
        // A record Windows failed to fill.
        {{0, 0, 0, 0}, "", "IsWin31 BeforeVistaWin7", "", "[NT Variant]"},
    };
    for (const auto& c : cases) {
        const QString label = QString("%1.%2.%3 platform %4 %5")
                                  .arg(c.record.dwMajorVersion)
                                  .arg(c.record.dwMinorVersion)
                                  .arg(c.record.dwBuildNumber)
                                  .arg(c.record.dwPlatformId)
                                  .arg(c.productType);
        SetProductType(c.productType);
        const ScopedWinVersion windows(c.record);
        const QStringList expected = c.truePredicates.split(u' ', Qt::SkipEmptyParts);
        // Comparing sets catches a predicate that is wrongly true as well as one that is missing.
        EXPECT_EQ(TruePredicates(), QSet<QString>(expected.begin(), expected.end()))
            << label.toStdString();
        EXPECT_EQ(TWinDetect::GetOSVersionText(), c.text) << label.toStdString();
        EXPECT_EQ(TWinDetect::GetNTType(), c.ntType) << label.toStdString();
    }
}

TEST(WinDetect, IsLikeMatchesWildcardsWithoutRegardToCase) {
    // A '*' matches the rest whatever follows it, so abc is like a*z. A '?' matches one character,
    // or none once the text has run out: ab is like ab?, but not ab?x, where the x still needs a
    // match. Case is ignored for plain letters but not for é.
    const struct {
        QString text;
        QString pattern;
        bool like;
    } cases[] = {
        {"REPORT.TXT", "rep*", true},
        {"abc", "a?c", true},
        {"abc", "a*z", true},
        {"ab", "ab?", true},
        {"abc", "ab", false},
        {"abc", "abd", false},
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "??", true},
        {"ab", "ab?x", false},
        {"Kolva.EXE", "kolva.exe", true},
        {"abc", "*", true},
        {"abc", "?b?", true},
        {"ébc", "Ébc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWinDetect::IsLike(c.text, c.pattern), c.like)
            << c.text.toStdString() << " / " << c.pattern.toStdString();
}

// The administrators of this machine, asked of id(1) rather than of our own code.
bool AdministratorById() {
    QProcess id;
    id.start("id", {"-u"});
    id.waitForFinished();
    if (id.readAllStandardOutput().trimmed() == "0")
        return true;
    id.start("id", {"-Gn"});
    id.waitForFinished();
    const QList<QByteArray> groups = id.readAllStandardOutput().trimmed().split(' ');
    // Whole group names are compared, not parts of the line, so a group such as sudoers does not
    // count.
    return groups.contains("sudo") || groups.contains("wheel") || groups.contains("admin");
}

TEST(WinDetect, AdministratorIsAlwaysSoOnNineXAndOtherwiseAsThisSystemSays) {
    // Asked before any version is set, as the expectation for this system and for XP; 98 answers
    // true and platform 0 false whoever runs the test.
    const bool administrator = AdministratorById();
    EXPECT_EQ(TWinDetect::IsAdministrator(), administrator);
    {
        const ScopedWinVersion windows98(TOSVersionInfo{1, 4, 10, 0x040A07CE});
        EXPECT_TRUE(TWinDetect::IsAdministrator());
    }
    {
        const ScopedWinVersion windowsXP(TOSVersionInfo{2, 5, 1, 2600});
        EXPECT_EQ(TWinDetect::IsAdministrator(), administrator);
    }
    {
        const ScopedWinVersion win32s(TOSVersionInfo{0, 3, 10, 0});
        EXPECT_FALSE(TWinDetect::IsAdministrator());
    }
}

TEST(WinDetect, ARemoteSessionIsOneThatCameInOverSsh) {
    {
        const kolva::test::ScopedEnv ssh("SSH_CONNECTION", "10.0.0.5 50022 10.0.0.1 22");
        EXPECT_TRUE(TWinDetect::IsRemoteSession());
    }
    // Set but empty counts as local, which also hides a real SSH session the tests may run in.
    const kolva::test::ScopedEnv local("SSH_CONNECTION", "");
    EXPECT_FALSE(TWinDetect::IsRemoteSession());
}

TEST(WinDetect, ThisProcessIsNoThirtyTwoBitProgramOnSixtyFourBits) {
    // A 64-bit build has 8-byte pointers, so the expected answer there is false: Is64Bit asks
    // about a 32-bit program on a 64-bit system.
    EXPECT_EQ(TWinDetect::Is64Bit(), sizeof(void*) == 4);
}

bool InsideVMware() {
    return kolva::test::ReadFile("/sys/class/dmi/id/sys_vendor").contains("VMware");
}

// Serves just as a recognisable address; it would not help with a real fault, since returning from
// it repeats the faulting instruction.
void ForeignHandler(int) {}

TEST(WinDetect, TheVirtualMachineProbesAnswerWithoutFaulting) {
    struct sigaction mine {};
    mine.sa_handler = ForeignHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGSEGV, &mine, &before), 0);

    EXPECT_EQ(TWinDetect::IsInsideVMWare(), InsideVMware());
    EXPECT_EQ(TWinDetect::IsInsideVMWare(), InsideVMware()); // the probe can be repeated
    EXPECT_FALSE(TWinDetect::IsInVirtualPC());               // no /vmcheck.dll here
    EXPECT_EQ(TWinDetect::IsRunningInVirtualMachine(), InsideVMware());

    // Whoever handled the fault before still does.
    struct sigaction after {};
    // One call restores the first handler and reports the one in place until now. The checks
    // between the two sigaction calls are EXPECTs, which do not end the test, so a failed one
    // still lets the restore happen.
    ASSERT_EQ(::sigaction(SIGSEGV, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, ForeignHandler);
}

} // namespace
