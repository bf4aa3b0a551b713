// The example of the page Kolva::database (docs/api/database.md), compiled by
// scripts/consumer-check.sh.

#include "database/DatabaseConnectie.h"

int DatabaseVersion() {
    //! [example]
    // The data source <prefix>kantoorDatabase when it is registered, else the file
    // GetDatabaseFolder() + "kantoorDatabase.mdb".
    TControllerDB database(QStringLiteral("kantoorDatabase"), false, String());
    database.GetVersion(); // the table Version
    ado::RecordsetPtr rows = database.OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM klant"));
    const int customers = rows->Fields().Item(0).Value.AsInteger();
    database.CloseQuery(rows);
    return database.DBversion * 1000000 + customers;
    //! [example]
}
