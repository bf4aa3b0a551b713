// The update server base address and proxy from the machine's settings, and the client every
// request to the server uses.

#include "net/UpdateServer.h"

#include "platform/http/HttpClient.h"
#include "platform/os/Registry.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpProxy.h"

#include <QBuffer>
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

TEST(UpdateServer, ProxySettingAsTheAdministratorWroteIt) {
    struct Case {
        const char* stored; // null: absent
        const char* proxy;
    };
    for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"   ", ""},
                          Case{" http://proxy.example:3128 ", "http://proxy.example:3128"}}) {
        kolva::test::TempRegistry registry;
        if (c.stored != nullptr) {
            WriteSetting([&](TRegistry& reg) {
                reg.WriteString(QStringLiteral("Proxy"), QString::fromLatin1(c.stored));
            });
        }
        EXPECT_EQ(UpdateServerProxy(), QString::fromLatin1(c.proxy)) << c.stored;
    }
}

TEST(UpdateServer, ConfiguredClientGoesThroughTheProxySettingWithTheSharedTimeOuts) {
    kolva::test::TempRegistry registry;
    kolva::test::LoopbackHttpProxy proxy;
    kolva::test::LoopbackHttpProxy environmentProxy;
    kolva::test::ScopedEnv environment("http_proxy", environmentProxy.baseUrl().toLatin1());
    WriteSetting(
        [&](TRegistry& reg) { reg.WriteString(QStringLiteral("Proxy"), proxy.baseUrl()); });
    THttpClient client;
    ConfigureUpdateClient(client);
    EXPECT_EQ(client.ConnectTimeout(), UpdateServerTimeoutMs);
    EXPECT_EQ(client.ReadTimeout(), UpdateServerTimeoutMs);
    EXPECT_EQ(UpdateServerTimeoutMs, 15000);

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // No name lookup of the server: the proxy is asked for it.
    client.Get(UpdateServerBase() + QStringLiteral("/software/vantu/versie.txt"), sink);
    EXPECT_EQ(sink.data(), "via proxy");
    EXPECT_EQ(proxy.requests(),
              QList<QByteArray>{"GET http://update.tamsolve.nl/software/vantu/versie.txt"});
    EXPECT_TRUE(environmentProxy.requests().isEmpty());
}

} // namespace
