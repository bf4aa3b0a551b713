/*
 * Derives the machine's names from gethostname and, for the domain, getdomainname and the
 * resolver. MachineName cuts its result out of HostName, while DomainName reads the raw host name
 * itself, since it must tell a failed read from a name without a dot. Nothing is cached, so a
 * changed host name shows at the next call.
 */
#include "platform/os/HostIdentity.h"

#include <QByteArray>
#include <netdb.h>
#include <unistd.h>

namespace os {

namespace {

// The host name in the local 8-bit encoding; false when the kernel refuses it.
bool RawHostName(QByteArray& name) {
    // The last byte stays zero, as gethostname need not terminate a name it cuts short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return false;
    name = host;
    return true;
}

String CanonicalName(const QByteArray& host) {
    String canonical = String::fromLocal8Bit(host);
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    // When resolving fails or gives no canonical name, the host name is returned as it came.
    if (getaddrinfo(host.constData(), nullptr, &hints, &info) == 0 && info) {
        if (info->ai_canonname)
            canonical = String::fromLocal8Bit(info->ai_canonname);
        freeaddrinfo(info);
    }
    return canonical;
}

} // namespace

String HostName() {
    QByteArray host;
    return RawHostName(host) ? String::fromLocal8Bit(host) : String();
}

String MachineName() {
    return rtl::UpperCase(HostName().section(u'.', 0, 0)).left(15);
}

String DomainName() {
    char name[256] = {};
    // Linux reports "(none)" while no domain name is set.
    if (getdomainname(name, sizeof name - 1) == 0 && name[0] && qstrcmp(name, "(none)") != 0)
        return String::fromLocal8Bit(name);
    QByteArray raw;
    if (!RawHostName(raw))
        return String();
    const String host = raw.contains('.') ? String::fromLocal8Bit(raw) : CanonicalName(raw);
    // "web.example.org." gives "example.org." here and "example.org" after the loop.
    const qsizetype dot = host.indexOf(u'.');
    String domain = dot < 0 ? String() : host.mid(dot + 1);
    while (domain.endsWith(u'.'))
        domain.chop(1);
    return domain;
}

} // namespace os
