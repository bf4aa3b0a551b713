#pragma once
// The update web server: its base address, scheme and host without a trailing slash (e.g.
// "http://update.tamsolve.nl"), and how every request to it is made. Shared by the connectivity
// test and the component update.

#include "platform/rtl/String.h"

#include <exception>

class THttpClient;

// What the system ships with when the administrator has set nothing.
inline constexpr char kUpdateServerDefault[] = "http://update.tamsolve.nl";

// The limit in ms on connecting to the update server and on its silence once connected.
inline constexpr int UpdateServerTimeoutMs = 15000;

// The setting UpdateServer (REG_SZ under HKLM\SOFTWARE\tamsolve\kolva\), read afresh on every
// call, blanks and trailing slashes removed; the shipped default when it is absent or blank.
// Never raises.
String UpdateServerBase();

// The setting Proxy (REG_SZ under the same key), e.g. "http://proxy.example:3128", read afresh
// on every call, blanks removed; empty when absent, and then the environment's proxy applies.
// Never raises.
String UpdateServerProxy();

// The slowest a transfer from the update server may go for how long: the settings
// UpdateServerMinRate (bytes a second, 1024 when absent) and UpdateServerMinRateTime (seconds,
// 60 when absent). A server that drips its bytes cannot hold a check for good. Never raises.
struct TMinimumRate {
    int bytesPerSecond;
    int seconds;
};
TMinimumRate UpdateServerMinimumRate();

// Prepares `client` for requests to the update server: the proxy UpdateServerProxy gives,
// UpdateServerTimeoutMs as connect and read time-out, and UpdateServerMinimumRate as its
// low-speed limit. Every request to the server goes through a client prepared so. Never raises.
void ConfigureUpdateClient(THttpClient& client);

// The proxy a request for `url` goes through, as the log names it: the setting Proxy, else the
// environment's http_proxy (https_proxy or HTTPS_PROXY for https addresses, then all_proxy or
// ALL_PROXY) unless no_proxy (or NO_PROXY) names the host; "geen proxy" when there is none.
String ProxyInUse(const String& url);

// Why a request for `url` failed, in Dutch, for the log: the status the server answered or the
// transport cause (name not found, refused, time-out, too slow, TLS, stopped), then the proxy in
// use. The library's own words follow only where no Dutch ones fit. Never raises.
String RequestFailure(const String& url, const std::exception& failure);
