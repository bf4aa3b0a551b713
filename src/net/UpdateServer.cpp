#include "net/UpdateServer.h"

#include "platform/http/HttpClient.h"
#include "platform/os/Settings.h"

String UpdateServerBase() {
    const String shipped = String::fromLatin1(kUpdateServerDefault);
    String base = ReadKolvaSetting(QStringLiteral("UpdateServer"), shipped).trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? shipped : base;
}

String UpdateServerProxy() {
    return ReadKolvaSetting(QStringLiteral("Proxy"), String()).trimmed();
}

void ConfigureUpdateClient(THttpClient& client) {
    client.setProxy(UpdateServerProxy());
    client.setConnectTimeout(UpdateServerTimeoutMs);
    client.setReadTimeout(UpdateServerTimeoutMs);
}
