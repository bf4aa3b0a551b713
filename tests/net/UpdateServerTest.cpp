// The update server base address and proxy from the machine's settings, and the client every
// request to the server uses.

#include "net/UpdateServer.h"

#include "platform/http/HttpClient.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpProxy.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/http/LoopbackTlsServer.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <optional>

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

// Real failures of real requests, told in Dutch with the proxy in use; a password in the proxy's
// address never reaches the text.
TEST(UpdateServer, AFailedRequestSaysWhatFailedAndThroughWhichProxy) {
    using kolva::test::HttpAnswer;
    using kolva::test::LoopbackHttpServer;
    LoopbackHttpServer server(HttpAnswer::Status(404, "Not Found"));
    kolva::test::LoopbackTlsServer tls;
    const struct {
        const char* name;
        QString url;
        const char* proxySetting;           // the setting Proxy; null: none
        std::optional<QByteArray> envProxy; // http_proxy
        const char* noProxy;                // no_proxy
        const char* expected;               // the whole text, or its start when it ends in "*"
    } cases[] = {
        {"status", server.url(QStringLiteral("/software/versie.txt")), nullptr, std::nullopt, "",
         "de server antwoordde met status 404 (HTTP/1.1 404 Not Found); geen proxy"},
        {"refused", QStringLiteral("http://127.0.0.1:%1/x").arg(kolva::test::UnusedLoopbackPort()),
         nullptr, std::nullopt, "", "verbinding geweigerd; geen proxy"},
        {"name not found", QStringLiteral("http://kolva-bestaat-niet.invalid/x"), nullptr,
         std::nullopt, "", "naam van de server niet gevonden; geen proxy"},
        {"proxy from the setting, password hidden",
         QStringLiteral("http://127.0.0.1:%1/x").arg(kolva::test::UnusedLoopbackPort()),
         "http://jan:geheim@127.0.0.1:1", std::nullopt, "",
         "verbinding geweigerd; proxy http://127.0.0.1:1 (instelling Proxy)"},
        {"proxy from the environment",
         QStringLiteral("http://127.0.0.1:%1/x").arg(kolva::test::UnusedLoopbackPort()), nullptr,
         QByteArray("http://127.0.0.1:1"), "",
         "verbinding geweigerd; proxy http://127.0.0.1:1 (omgeving)"},
        {"host in no_proxy", server.url(QStringLiteral("/software/versie.txt")), nullptr,
         QByteArray("http://127.0.0.1:1"), "localhost,127.0.0.1",
         "de server antwoordde met status 404 (HTTP/1.1 404 Not Found); geen proxy"},
        {"no address", QStringLiteral("update.tamsolve.nl"), nullptr, std::nullopt, "",
         "geen geldig http- of https-adres; geen proxy"},
        {"server certificate nobody trusts", tls.url(QStringLiteral("/software/versie.txt")),
         nullptr, std::nullopt, "",
         "beveiligde verbinding (TLS) mislukt: het certificaat van de server is geweigerd: het "
         "certificaat is door zichzelf ondertekend en wordt niet vertrouwd; geen proxy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kolva::test::TempRegistry registry;
        if (c.proxySetting)
            WriteSetting([&](TRegistry& reg) {
                reg.WriteString(QStringLiteral("Proxy"), QString::fromLatin1(c.proxySetting));
            });
        const kolva::test::ScopedEnv proxy("http_proxy", c.envProxy);
        const kolva::test::ScopedEnv noProxy("no_proxy", QByteArray(c.noProxy));
        const kolva::test::ScopedEnv allProxy("all_proxy", std::nullopt);
        THttpClient client;
        ConfigureUpdateClient(client);
        try {
            client.Head(c.url);
            FAIL() << "no failure";
        } catch (const std::exception& e) {
            const QString text = RequestFailure(c.url, e);
            const QString expected = QString::fromUtf8(c.expected);
            if (expected.endsWith(u'*'))
                EXPECT_TRUE(text.startsWith(expected.chopped(1))) << text.toStdString();
            else
                EXPECT_EQ(text, expected);
            EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
        }
    }
}

TEST(UpdateServer, AnAnswerOverItsLimitSaysTheLimitInDutch) {
    kolva::test::LoopbackHttpServer server(
        kolva::test::HttpAnswer::Status(200, "OK", QByteArray(4096, 'x')));
    THttpClient client;
    client.setMaxBodySize(100);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const QString url = server.url(QStringLiteral("/software/vantu/vantu2011.exe"));
    try {
        client.Get(url, sink);
        FAIL() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(RequestFailure(url, e),
                  QStringLiteral("het antwoord is groter dan de grens van 100 bytes; geen proxy"));
    }
}

} // namespace
