// libcurl is loaded on the first request: what cannot serve as it is refused with a message that
// names the file and the reason, and the system's own library is accepted.

#include "platform/http/CurlLibrary_p.h"
#include "platform/http/HttpErrors.h"

#include <gtest/gtest.h>

TEST(CurlLibrary, RefusesWhatCannotServeAsLibcurl) {
    const struct {
        const char* fileName;
        const char* reason; // part of the message after the file name
    } cases[] = {
        {"libkolva-absent.so.4", "cannot open shared object file"},
        {"libsqlite3.so.0", "it lacks curl_global_init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        try {
            http::TryLoadCurl(QString::fromLatin1(c.fileName));
            ADD_FAILURE() << "accepted";
        } catch (const EHttpError& e) {
            const QString message = e.Message();
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("Cannot use the HTTP library %1: ").arg(QLatin1String(c.fileName))))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        }
    }
}

TEST(CurlLibrary, TheSystemsLibraryServes) {
    EXPECT_NO_THROW(http::TryLoadCurl(QStringLiteral("libcurl.so.4")));
    const http::CurlFunctions& curl = http::Curl();
    EXPECT_GE(curl.version_info(CURLVERSION_NOW)->version_num, 0x075500u);
}
