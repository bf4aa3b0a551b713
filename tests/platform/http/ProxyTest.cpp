// The route of a request: straight to the server, through the proxy the environment names, or
// through the client's own proxy, which wins over the environment.

#include "platform/http/HttpClient.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpProxy.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <list>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpProxy;
using kolva::test::LoopbackHttpServer;
using kolva::test::ScopedEnv;

namespace {

// Names who is expected to receive the request; the test checks that the other two receive
// nothing.
enum class Route { Direct, EnvironmentProxy, OwnProxy };

struct RouteCase {
    const char* name;
    // These strings are values for the environment, except "env", which is replaced at run time
    // because the proxy's port is not known when the table is built.
    const char* httpProxy;  // "env": the environment proxy's address; null: unset
    const char* httpsProxy; // likewise for https_proxy
    const char* noProxy;    // null: unset
    bool ownProxy;          // setProxy with the own proxy's address
    Route route;
};

class ProxyRoute : public ::testing::TestWithParam<RouteCase> {};

// Both proxies and the server run in every case, so a request that goes astray is recorded
// somewhere instead of just failing.
TEST_P(ProxyRoute, RequestTakesTheRouteTheSettingsGive) {
    const RouteCase& c = GetParam();
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK", "direct"));
    LoopbackHttpProxy environmentProxy;
    LoopbackHttpProxy ownProxy;
    // A list builds each guard in place and never moves it, so each one is destroyed exactly once.
    std::list<ScopedEnv> environment; // restored when the test ends
    for (auto [name, value] :
         {std::pair{"http_proxy", c.httpProxy}, std::pair{"https_proxy", c.httpsProxy},
          std::pair{"no_proxy", c.noProxy}}) {
        if (value != nullptr)
            environment.emplace_back(name, qstrcmp(value, "env") == 0
                                               ? environmentProxy.baseUrl().toLatin1()
                                               : QByteArray(value));
    }
    THttpClient client;
    client.setReadTimeout(10000);
    if (c.ownProxy)
        client.setProxy(ownProxy.baseUrl());
    const QString url = server.url(QStringLiteral("/software/versie.txt"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.Get(url, sink);

    // A proxy is sent the full address in the request line, while a server contacted directly gets
    // only the path. The expected entries differ accordingly.
    const QList<QByteArray> proxied{"GET " + url.toLatin1()};
    const QList<QByteArray> none;
    EXPECT_EQ(sink.data(), c.route == Route::Direct ? "direct" : "via proxy");
    EXPECT_EQ(server.requests(),
              c.route == Route::Direct ? QList<QByteArray>{"GET /software/versie.txt"} : none);
    EXPECT_EQ(environmentProxy.requests(), c.route == Route::EnvironmentProxy ? proxied : none);
    EXPECT_EQ(ownProxy.requests(), c.route == Route::OwnProxy ? proxied : none);
}

// Two rules show in these rows: https_proxy has no say over an http address, and no_proxy limits
// only the environment's proxy, not one set on the client.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyRoute,
    ::testing::Values(
        RouteCase{"NoProxyAnywhere", nullptr, nullptr, nullptr, false, Route::Direct},
        RouteCase{"EnvironmentProxy", "env", nullptr, nullptr, false, Route::EnvironmentProxy},
        RouteCase{"NoProxyCoversTheHost", "env", nullptr, "127.0.0.1", false, Route::Direct},
        RouteCase{"NoProxyForOtherHosts", "env", nullptr, "update.tamsolve.nl", false,
                  Route::EnvironmentProxy},
        RouteCase{"HttpsProxyLeavesHttpAlone", nullptr, "env", nullptr, false, Route::Direct},
        RouteCase{"OwnProxyWinsOverTheEnvironment", "env", nullptr, nullptr, true, Route::OwnProxy},
        RouteCase{"OwnProxyIgnoresNoProxy", "env", nullptr, "127.0.0.1", true, Route::OwnProxy},
        RouteCase{"OwnProxyWithoutEnvironment", nullptr, nullptr, nullptr, true, Route::OwnProxy}),
    [](const auto& param) { return std::string(param.param.name); });

// The server itself is reachable, so a client that fell back to a direct connection would succeed
// here. The empty request list rules that out.
TEST(Proxy, UnreachableProxyIsASocketError) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK", "direct"));
    THttpClient client;
    client.setProxy(QStringLiteral("http://127.0.0.1:%1").arg(kolva::test::UnusedLoopbackPort()));
    EXPECT_THROW(client.Head(server.url(QStringLiteral("/software/versie.txt"))), EHttpSocketError);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
