#include "net/UpdateServer.h"

#include "platform/http/HttpClient.h"
#include "platform/http/HttpErrors.h"
#include "platform/os/ErrorText.h"
#include "platform/registry/Settings.h"
#include "platform/signing/OpenSslErrors.h"

#include <QUrl>
#include <initializer_list>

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
    // The counts are 64-bit and the result holds int. Capping at 2^30 = 1073741824 before the cast
    // keeps a huge setting from overflowing; the defaults are 1024 bytes per second over 60
    // seconds.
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

namespace {

// The first of the environment variables `names` that is set and not empty.
String FirstVariable(std::initializer_list<const char*> names) {
    // A variable that is set but empty is passed over, so the next name in the list still gets its
    // chance.
    for (const char* name : names)
        if (const QByteArray value = qgetenv(name); !value.isEmpty())
            return String::fromLocal8Bit(value).trimmed();
    return String();
}

// Whether no_proxy names `host`: "*", the host itself, or a domain it lies in.
bool Unproxied(const String& host) {
    const QStringList entries =
        FirstVariable({"no_proxy", "NO_PROXY"}).split(u',', Qt::SkipEmptyParts);
    for (String entry : entries) {
        entry = entry.trimmed();
        if (entry.startsWith(u'.'))
            entry.remove(0, 1);
        if (entry == u"*" || host.compare(entry, Qt::CaseInsensitive) == 0 ||
            host.endsWith(u'.' + entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A proxy address as the log may show it: a user name and password in it stay out.
String Shown(const String& proxy) {
    const QUrl address = QUrl::fromUserInput(proxy);
    // An address without user information is shown exactly as it was written.
    return address.userInfo().isEmpty() ? proxy : address.toString(QUrl::RemoveUserInfo);
}

String SocketCause(const EHttpSocketError& e) {
    using TFailure = EHttpSocketError::TFailure;
    switch (e.Failure()) {
    case TFailure::sfHostNotFound:
        return QStringLiteral("naam van de server niet gevonden");
    case TFailure::sfProxyNotFound:
        return QStringLiteral("naam van de proxy niet gevonden");
    case TFailure::sfConnect:
    case TFailure::sfTransfer:
        break;
    }
    if (e.LastError() != 0)
        return os::ErrnoText(e.LastError());
    return QStringLiteral("netwerkfout (%1)").arg(e.Message());
}

String TlsCause(const EHttpTlsError& e) {
    const String lead = QStringLiteral("beveiligde verbinding (TLS) mislukt: ");
    switch (e.Failure()) {
    case EHttpTlsError::TFailure::tfServerCertificate:
        return lead + QStringLiteral("het certificaat van de server is geweigerd") +
               (e.VerifyResult() != 0
                    ? QStringLiteral(": ") + os::CertificateErrorText(e.VerifyResult())
                    : String());
    case EHttpTlsError::TFailure::tfTrustStore:
        return lead + QStringLiteral("de vertrouwde certificaten van het systeem zijn niet te "
                                     "lezen (is het pakket ca-certificates geïnstalleerd?)");
    case EHttpTlsError::TFailure::tfHandshake:
        break;
    }
    return lead + QStringLiteral("geen beveiligde verbinding met de server (melding van de "
                                 "TLS-bibliotheek: %1)")
                      .arg(e.Message());
}

String Cause(const std::exception& failure) {
    const int seconds = UpdateServerTimeoutMs / 1000;
    if (const auto* status = dynamic_cast<const EHttpProtocolError*>(&failure))
        return QStringLiteral("de server antwoordde met status %1 (%2)")
            .arg(status->ErrorCode())
            .arg(status->Message());
    if (const auto* socket = dynamic_cast<const EHttpSocketError*>(&failure))
        return SocketCause(*socket);
    if (dynamic_cast<const EHttpTooSlow*>(&failure) != nullptr) {
        const TMinimumRate rate = UpdateServerMinimumRate();
        return QStringLiteral("te langzaam: minder dan %1 bytes per seconde gedurende %2 seconden")
            .arg(rate.bytesPerSecond)
            .arg(rate.seconds);
    }
    if (dynamic_cast<const EHttpReadTimeout*>(&failure) != nullptr)
        return QStringLiteral("geen antwoord binnen %1 seconden").arg(seconds);
    if (dynamic_cast<const EHttpConnectTimeout*>(&failure) != nullptr)
        return QStringLiteral("geen verbinding binnen %1 seconden").arg(seconds);
    if (dynamic_cast<const EHttpConnectionClosed*>(&failure) != nullptr)
        return QStringLiteral("de server sloot de verbinding voordat het antwoord compleet was");
    if (dynamic_cast<const EHttpAborted*>(&failure) != nullptr)
        return QStringLiteral("gestopt door de gebruiker");
    if (const auto* tooLarge = dynamic_cast<const EHttpBodyTooLarge*>(&failure))
        return QStringLiteral("het antwoord is groter dan de grens van %1 bytes")
            .arg(tooLarge->Limit());
    if (const auto* tls = dynamic_cast<const EHttpTlsError*>(&failure))
        return TlsCause(*tls);
    if (dynamic_cast<const EHttpBadAddress*>(&failure) != nullptr)
        return QStringLiteral("geen geldig http- of https-adres");
    if (const auto* stream = dynamic_cast<const EHttpStreamError*>(&failure))
        return QStringLiteral("het antwoord kan niet worden weggeschreven: ") +
               stream->StreamError();
    return String::fromUtf8(failure.what());
}

} // namespace

String ProxyInUse(const String& url) {
    // The setting goes before the environment, and no_proxy is not consulted for it.
    if (const String proxy = UpdateServerProxy(); !proxy.isEmpty())
        return QStringLiteral("proxy ") + Shown(proxy) + QStringLiteral(" (instelling Proxy)");
    const QUrl address(url);
    const bool https = address.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // The variable for the scheme goes before the general all_proxy. For plain http the upper-case
    // HTTP_PROXY is left out, the same convention curl follows.
    const String proxy =
        https ? FirstVariable({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
              : FirstVariable({"http_proxy", "all_proxy", "ALL_PROXY"});
    if (proxy.isEmpty() || Unproxied(address.host()))
        return QStringLiteral("geen proxy");
    return QStringLiteral("proxy ") + Shown(proxy) + QStringLiteral(" (omgeving)");
}

String RequestFailure(const String& url, const std::exception& failure) {
    // Describing the failure reads settings and can itself raise. The bare message is then
    // returned, so that a caller already handling one error is not handed a second.
    try {
        return Cause(failure) + QStringLiteral("; ") + ProxyInUse(url);
    } catch (...) {
        return String::fromUtf8(failure.what());
    }
}
