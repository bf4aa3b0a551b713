// The update server base address from the machine's settings.

#include "net/UpdateServer.h"

#include "platform/os/registry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

void WriteSetting(const std::function<void(TRegistry&)>& write) {
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
    write(reg);
}

TEST(UpdateServer, ShippedDefaultWhenNothingIsSet) {
    kolva::test::TempRegistry registry;
    EXPECT_EQ(UpdateServerBase(), QStringLiteral("http://update.tamsolve.nl"));
}

TEST(UpdateServer, SettingAsTheAdministratorWroteIt) {
    struct Case {
        const char* stored;
        const char* base;
    };
    for (const Case& c :
         {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
          Case{"http://updates.example/", "http://updates.example"},
          Case{"  http://updates.example//  ", "http://updates.example"},
          Case{"", "http://update.tamsolve.nl"}, Case{"   ", "http://update.tamsolve.nl"}}) {
        kolva::test::TempRegistry registry;
        WriteSetting([&](TRegistry& reg) {
            reg.WriteString(QStringLiteral("UpdateServer"), QString::fromLatin1(c.stored));
        });
        EXPECT_EQ(UpdateServerBase(), QString::fromLatin1(c.base)) << '"' << c.stored << '"';
    }
}

TEST(UpdateServer, ValueOfAnotherTypeCountsAsAbsent) {
    kolva::test::TempRegistry registry;
    WriteSetting([](TRegistry& reg) { reg.WriteInteger(QStringLiteral("UpdateServer"), 80); });
    EXPECT_EQ(UpdateServerBase(), QStringLiteral("http://update.tamsolve.nl"));
}

} // namespace
