// Prints the database-folder answers of this very process, so tests can start it from a chosen
// installation folder. The data source to look for comes from KOLVA_PROBE_DSN.

#include "database/DatabaseConnectie.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <cstdio>

int main() {
    std::printf("odbcPrefix=%s\n", TControllerDB::odbcPrefix().toUtf8().constData());
    try {
        std::printf("GetDatabaseFolder=%s\n", GetDatabaseFolder().toUtf8().constData());
    } catch (const Exception& e) {
        std::printf("GetDatabaseFolder raised %s: %s\n", qPrintable(e.ClassName()), e.what());
    }
    const QString dsn = QString::fromLocal8Bit(qgetenv("KOLVA_PROBE_DSN"));
    std::printf("DataSourceExists=%s\n", DataSourceExists(dsn) ? "true" : "false");
    return 0;
}
