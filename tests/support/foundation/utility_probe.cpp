// Prints what the utility functions say about this very process, so that tests can start it
// from chosen folders with chosen arguments. The switches to test come from KOLVA_PROBE_PARAMS,
// separated by "|".

#include "foundation/u_Utility.h"

#include <QString>
#include <QStringList>
#include <cstdio>

int main() {
    const auto print = [](const char* name, const QString& value) {
        std::printf("%s=%s\n", name, value.toUtf8().constData());
    };
    print("AppPath", TUtility::AppPath());
    print("AppRoot", TUtility::AppRoot());
    print("OutputRoot", TUtility::OutputRoot());
    print("KolvaRoot", TUtility::KolvaRoot());
    const QString params = QString::fromLocal8Bit(qgetenv("KOLVA_PROBE_PARAMS"));
    for (const QString& param : params.split(u'|', Qt::SkipEmptyParts))
        print(qPrintable(QStringLiteral("HasParameter(%1)").arg(param)),
              TUtility::HasParameter(param) ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}
