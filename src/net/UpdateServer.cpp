#include "net/UpdateServer.h"

#include "platform/os/settings.h"

String UpdateServerBase() {
    const String shipped = String::fromLatin1(kUpdateServerDefault);
    String base = ReadKolvaSetting(QStringLiteral("UpdateServer"), shipped).trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? shipped : base;
}
