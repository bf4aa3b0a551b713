// The example of the page Kolva::rtl (docs/api/rtl.md). scripts/consumer-check.sh compiles every
// example against an installation, so that the reference shows code that builds.

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

String ServerAddress() {
    //! [example]
    TStringList settings;
    settings.Add(QStringLiteral("Server=update.tamsolve.nl"));
    settings.setValues(QStringLiteral("Port"), QStringLiteral("8080"));

    int port = 80;
    try {
        port = rtl::StrToInt(settings.Values(QStringLiteral("Port")));
    } catch (const EConvertError& failure) {
        // failure.ClassName() is "EConvertError", failure.Message() names the text.
    }
    // "http://update.tamsolve.nl:8080/"
    return Format(QStringLiteral("http://%s:%d/"),
                  {settings.Values(QStringLiteral("Server")), port});
    //! [example]
}
