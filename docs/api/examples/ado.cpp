// The example of the page Kolva::ado (docs/api/ado.md), compiled by scripts/consumer-check.sh.

#include "platform/ado/Connection.h"

#include <QStringList>

QStringList CustomerNames(const String& databaseFile) {
    //! [example]
    ado::Connection connection;
    connection.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + databaseFile);

    OleVariant recordsAffected;
    ado::RecordsetPtr rows =
        connection.Execute(QStringLiteral("SELECT naam FROM klant ORDER BY naam"), recordsAffected);
    QStringList names;
    for (; !rows->Eof(); rows->MoveNext())
        names << rows->Fields().Item(QStringLiteral("naam")).Value.AsString();
    connection.Close();
    return names;
    //! [example]
}
