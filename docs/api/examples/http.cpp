// The example of the page Kolva::http (docs/api/http.md), compiled by scripts/consumer-check.sh.

#include "platform/http/HttpClient.h"

#include <QBuffer>

QByteArray FetchVersion(String& failure) {
    //! [example]
    THttpClient client;
    client.setConnectTimeout(15000); // ms to connect
    client.setReadTimeout(15000);    // ms without a byte
    client.setMaxBodySize(64 * 1024);

    QBuffer body;
    body.open(QIODevice::WriteOnly);
    try {
        client.Get(QStringLiteral("http://update.tamsolve.nl/software/versie.txt"), body);
    } catch (const EHttpProtocolError& error) {
        failure = error.Message(); // the server answered with an error status
    } catch (const EHttpError& error) {
        failure = error.ClassName() + QStringLiteral(": ") + error.Message();
    }
    return body.data();
    //! [example]
}
