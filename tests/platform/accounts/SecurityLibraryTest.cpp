// The security libraries built into a program that links kolva_accounts, beside the
// shared objects os::Library loads by their paths.

#include "platform/os/Library.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(Library, BuiltInSecurityLibrariesAndSharedObjects) {
    for (const char* name : {"Secur32.dll", "security.dll", "C:\\WINDOWS\\system32\\SECUR32.DLL"}) {
        const auto library = os::Library::Load(QString::fromLatin1(name).replace(u'\\', u'/'));
        ASSERT_TRUE(library) << name;
        EXPECT_TRUE(library->Export("InitSecurityInterfaceA")) << name;
        EXPECT_FALSE(library->Export("InitSecurityInterfaceW")) << name;
        EXPECT_EQ(os::LastLibraryError(), os::WinError::ProcNotFound);
    }
    EXPECT_FALSE(os::Library::Load(QStringLiteral("missing-library.so")));
    EXPECT_EQ(os::LastLibraryError(), os::WinError::ModNotFound);
    const auto nosec = os::Library::Load(kolva::test::HelperProgram(QStringLiteral("nosec.so")));
    ASSERT_TRUE(nosec);
    EXPECT_TRUE(nosec->Export("KolvaNoSecurity"));
    EXPECT_FALSE(nosec->Export("InitSecurityInterfaceA"));
}

} // namespace
