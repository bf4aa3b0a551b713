#include "support/database/OdbcConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>
#include <dlfcn.h>
#include <odbcinst.h>

namespace kolva::test {

namespace {

// The first installed copy of a driver library, searched in the multiarch ODBC folders.
QString FindDriver(const QString& fileName) {
    const QStringList folders = {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"),
                                 QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"),
                                 QStringLiteral("/usr/lib/odbc"), QStringLiteral("/usr/lib64")};
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + u'/' + fileName))
            return folder + u'/' + fileName;
    return QString();
}

void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

OdbcConfiguration& OdbcConfiguration::Instance() {
    static OdbcConfiguration configuration;
    return configuration;
}

OdbcConfiguration::OdbcConfiguration() {
    if (!dir_.isValid())
        qFatal("no temporary folder for the ODBC configuration");
    QByteArray drivers;
    const QString sqlite = FindDriver(QStringLiteral("libsqlite3odbc.so"));
    drivers += "[" + SqliteDriver().toUtf8() + "]\nDriver=" + sqlite.toUtf8() + "\n\n";
    // The drivers load libodbcinst, whose cache of the ini files lives as long as the library:
    // kept loaded to the end, the cache stays reachable instead of showing as a leak.
    dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_NODELETE);
    const QString psql = FindDriver(QStringLiteral("psqlodbcw.so"));
    if (!psql.isEmpty()) {
        postgres_ = QStringLiteral("PostgreSQL Unicode");
        drivers += "[" + postgres_.toUtf8() + "]\nDriver=" + psql.toUtf8() + "\n\n";
    }
    Write(dir_.filePath(QStringLiteral("odbcinst.ini")), drivers);
    Write(dir_.filePath(QStringLiteral("odbc.ini")), QByteArray());
    qputenv("ODBCSYSINI", QFile::encodeName(dir_.path()));
}

void OdbcConfiguration::AddDataSource(const QString& name, const QString& driver,
                                      const OdbcAttributes& attributes) {
    // Through unixODBC's installer functions, which also drop what it cached of the old file.
    const QByteArray dsn = name.toUtf8();
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    SQLRemoveDSNFromIni(dsn.constData());
    if (!SQLWriteDSNToIni(dsn.constData(), driver.toUtf8().constData()))
        qFatal("cannot register the data source %s", dsn.constData());
    for (const auto& [key, value] : attributes)
        SQLWritePrivateProfileString(dsn.constData(), key.toUtf8().constData(),
                                     value.toUtf8().constData(), "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
}

void OdbcConfiguration::RemoveDataSource(const QString& name) {
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    SQLRemoveDSNFromIni(name.toUtf8().constData());
    SQLSetConfigMode(ODBC_BOTH_DSN);
}

} // namespace kolva::test
