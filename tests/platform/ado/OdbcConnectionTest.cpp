/*
 * Runs the same kind of connection through ODBC, on a data source that leads to a SQLite file. The
 * fixture creates the file and registers the data source under a fixed name, which the connection
 * strings then refer to, and removes it again afterwards. The tests look at the string the
 * connection reports once open, at rows and changed counts, at the messages of driver and driver
 * manager, and at recordsets after their connection has closed.
 */
#include "OleMessage.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/rtl/Exception.h"
#include "support/database/OdbcConfiguration.h"
#include "support/database/SqliteFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kolva::test::OdbcConfiguration;

// A data source "Kantoor" of the SQLite ODBC driver over a fresh database file.
class OdbcConnection : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("kantoor.db"));
        kolva::test::CreateDatabase(
            path_, {QStringLiteral("CREATE TABLE Klant (Nr INTEGER, Naam TEXT)"),
                    QStringLiteral("INSERT INTO Klant VALUES (1, 'Jansen'), (2, NULL)")});
        // The driver manager finds the data source by this name, so it has to be registered before
        // a test calls Open. The database file already exists by then.
        OdbcConfiguration::Instance().AddDataSource(QStringLiteral("Kantoor"),
                                                    OdbcConfiguration::SqliteDriver(),
                                                    {{QStringLiteral("Database"), path_}});
    }
    // The configuration is shared by the whole process and outlives the test. Without this, the
    // name would keep pointing to a file in a directory that is removed with the fixture.
    void TearDown() override {
        OdbcConfiguration::Instance().RemoveDataSource(QStringLiteral("Kantoor"));
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(OdbcConnection, OpensTheDataSourceAndExpandsItsString) {
    ado::Connection connection;
    connection.Open(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=Kantoor"),
        QString(), QString(), 0);
    // The given entries stay in front, and the driver's own connection string follows as one
    // quoted value, Extended Properties.
    const QString expanded = connection.ConnectionString();
    EXPECT_TRUE(
        expanded.startsWith(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data "
                                           "Source=Kantoor;Extended Properties=\"DSN=Kantoor;")))
        << expanded.toStdString();
    // The driver's own string names the file.
    const QString driverString = ado::AttributeValue(ado::ParseConnectionString(expanded),
                                                     QStringLiteral("Extended Properties"));
    EXPECT_EQ(
        ado::AttributeValue(ado::ParseConnectionString(driverString), QStringLiteral("Database")),
        path_);

    OleVariant affected;
    ado::RecordsetPtr rs =
        connection.Execute(QStringLiteral("SELECT Nr, Naam FROM Klant ORDER BY Nr"), affected);
    // As with a file connection, a query reports -1, while the update and delete below report 2
    // and 0.
    EXPECT_EQ(affected, OleVariant(-1));
    ASSERT_FALSE(rs->Eof());
    // Field names are matched without regard to case here too: NR finds Nr.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("NR")).Value, OleVariant(1));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Naam")).Value, OleVariant(u"Jansen"));
    rs->MoveNext();
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("Naam")).Value.IsNull());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());

    EXPECT_FALSE(
        connection.Execute(QStringLiteral("UPDATE Klant SET Naam = 'x'"), affected)->Active());
    EXPECT_EQ(affected, OleVariant(2));
    connection.Execute(QStringLiteral("DELETE FROM Klant WHERE Nr = 9"), affected);
    EXPECT_EQ(affected, OleVariant(0));
    // Over ODBC the message carries the driver's prefix and its error number, which the direct
    // file connection does not add.
    EXPECT_EQ(
        OleMessage([&] { connection.Execute(QStringLiteral("SELECT * FROM Version"), affected); }),
        "[SQLite]no such table: Version (1)");
    connection.Close();
    EXPECT_EQ(OleMessage([&] { connection.Close(); }),
              "Operation is not allowed when the object is closed.");
}

TEST_F(OdbcConnection, TheExpandedStringKeepsThePasswordOnlyWhenAskedTo) {
    ado::Connection hidden;
    hidden.Open(
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;UID=rotwel;PWD=Tk9wPzm;Data "
                       "Source=Kantoor"));
    // The user is kept under another name, UID having become User ID. The password must be missing
    // from the whole string, including the part that comes from the driver.
    EXPECT_TRUE(hidden.ConnectionString().contains(QStringLiteral("User ID=rotwel;")));
    EXPECT_FALSE(hidden.ConnectionString().contains(QStringLiteral("Tk9wPzm")));

    // A braced password that the driver echoes half-read is not kept either.
    ado::Connection braced;
    braced.Open(
        QStringLiteral("Provider=MSDASQL.1;UID=rotwel;PWD={Zeer;Geheim};Data Source=Kantoor"));
    // A reader that stops at the semicolon sees {Zeer as the password and Geheim} as something
    // else. Both halves are looked for, since masking the first alone would leave the second in
    // the string.
    EXPECT_FALSE(braced.ConnectionString().contains(QStringLiteral("Zeer")));
    EXPECT_FALSE(braced.ConnectionString().contains(QStringLiteral("Geheim")));

    ado::Connection kept;
    // User and password come as separate arguments here and still end up in the expanded string,
    // because Persist Security Info is True. The provider name is also accepted without its
    // version suffix.
    kept.Open(QStringLiteral("Provider=MSDASQL;Persist Security Info=True;Data Source=Kantoor"),
              QStringLiteral("u"), QStringLiteral("geheim"));
    EXPECT_TRUE(kept.ConnectionString().contains(QStringLiteral("PWD=geheim")))
        << kept.ConnectionString().toStdString();
}

TEST_F(OdbcConnection, WithoutAProviderTheDataSourceIsOdbc) {
    ado::Connection connection;
    // With no Provider entry the connection goes to ODBC, and DSN names the data source as Data
    // Source does elsewhere.
    connection.Open(QStringLiteral("DSN=Kantoor"));
    EXPECT_TRUE(connection.Connected());
}

TEST_F(OdbcConnection, UnknownDataSourceFailsWithTheDriverManagersMessage) {
    ado::Connection connection;
    EXPECT_EQ(
        OleMessage([&] {
            // No data source of this name is registered, so the driver manager fails before a
            // driver is chosen, and its own message is passed on.
            connection.Open(QStringLiteral(
                "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Elders"));
        }),
        "[unixODBC][Driver Manager]Data source name not found and no default driver specified");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(OdbcConnection, ClosingTheConnectionClosesItsRecordsets) {
    ado::Connection connection;
    connection.Open(QStringLiteral("Data Source=Kantoor"));
    OleVariant affected;
    // Two recordsets are open on one connection at the same time, and closing the connection must
    // reach both, not just the latest.
    const ado::RecordsetPtr first =
        connection.Execute(QStringLiteral("SELECT * FROM Klant"), affected);
    const ado::RecordsetPtr second =
        connection.Execute(QStringLiteral("SELECT Naam FROM Klant"), affected);
    connection.Close();
    EXPECT_FALSE(first->Active());
    EXPECT_FALSE(second->Active());
    // Opening the same object again gives a working connection; the recordsets closed earlier do
    // not stand in its way.
    connection.Open(QStringLiteral("Data Source=Kantoor"));
    EXPECT_FALSE(connection.Execute(QStringLiteral("SELECT * FROM Klant"), affected)->Eof());
}

} // namespace
