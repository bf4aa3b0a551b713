#pragma once
// The ODBC configuration of a test program: a temporary folder named by ODBCSYSINI, holding an
// odbcinst.ini with the SQLite ODBC driver (and psqlODBC where it is installed) and an odbc.ini
// with the data sources the tests register. unixODBC reads ODBCSYSINI once per process, so the
// first use of Instance() fixes the folder for the rest of the program.

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace kolva::test {

using OdbcAttributes = QList<QPair<QString, QString>>;

class OdbcConfiguration {
public:
    static OdbcConfiguration& Instance();

    QString Folder() const { return dir_.path(); }
    // The driver names in odbcinst.ini; PostgresDriver() is empty without psqlODBC.
    static QString SqliteDriver() { return QStringLiteral("SQLite3"); }
    QString PostgresDriver() const { return postgres_; }

    // Registers (or replaces) the system data source `name` with the driver and attributes,
    // at once visible to the driver manager and to the registry's ODBC view.
    void AddDataSource(const QString& name, const QString& driver,
                       const OdbcAttributes& attributes);
    void RemoveDataSource(const QString& name);

private:
    OdbcConfiguration();

    QTemporaryDir dir_;
    QString postgres_;
};

} // namespace kolva::test
