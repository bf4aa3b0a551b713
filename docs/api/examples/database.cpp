// The example of the page Kolva::database (docs/api/database.md), compiled by
// scripts/consumer-check.sh.

#include "database/DatabaseConnectie.h"

int CustomerCount() {
    //! [example]
    // The data source <prefix>kantoorDatabase when it is registered, else the file
    // GetDatabaseFolder() + "kantoorDatabase.mdb".
    TControllerDB database(QStringLiteral("kantoorDatabase"), false, String());
    database.GetVersion(); // DBversion and DBversionstring, from the table Version
    if (database.DBversion < 40)
        throw EKolvaDBError(
            QStringLiteral("Databaseversie %1 is te oud.").arg(database.DBversionstring));

    ado::RecordsetPtr rows = database.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM klant"));
    const int customers = rows->Fields().Item(QStringLiteral("n")).Value.AsInteger();
    database.CloseQuery(rows);
    return customers;
    //! [example]
}
