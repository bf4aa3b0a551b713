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

TMinimumRate UpdateServerMinimumRate() {
    constexpr qint64 kLargest = 1 << 30;
    return {int(qMin(ReadKolvaCount(QStringLiteral("UpdateServerMinRate"), 1024), kLargest)),
            int(qMin(ReadKolvaCount(QStringLiteral("UpdateServerMinRateTime"), 60), kLargest))};
}

void ConfigureUpdateClient(THttpClient& client) {
    client.setProxy(UpdateServerProxy());
    client.setConnectTimeout(UpdateServerTimeoutMs);
    client.setReadTimeout(UpdateServerTimeoutMs);
    const TMinimumRate rate = UpdateServerMinimumRate();
    client.setLowSpeedLimit(rate.bytesPerSecond, rate.seconds);
}
