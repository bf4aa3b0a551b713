/*
 * Opens connections with a Jet provider string on a SQLite file and follows them through commands,
 * recordsets and closing. The fixture writes a fresh database for each test, and a connection
 * string leads through Open and Execute to a recordset whose fields are read row by row. Execute
 * also reports the number of changed records through its second argument. Failures are compared by
 * message, which OleMessage takes from the call passed to it.
 */
#include "OleMessage.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/rtl/Exception.h"
#include "support/database/SqliteFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kolva::test::CreateDatabase;

// Both values go into one arg() call, so a percent sign in the path is not taken for a
// placeholder. The path is inserted without braces, so it may not contain a semicolon; such names
// go through ConnectionValue instead.
QString JetString(const QString& path, bool exclusive = false) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;%1Data Source=%2")
        .arg(exclusive ? QStringLiteral("Exclusive=1;") : QString(), path);
}

class FileConnection : public ::testing::Test {
protected:
    // Row 1 has a value of each column type and row 2 is null except for Nr, so one table serves
    // both the conversions and the nulls.
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("kantoorDatabase.mdb"));
        CreateDatabase(
            path_,
            {QStringLiteral("CREATE TABLE Klant (Nr INTEGER, Naam TEXT, Saldo REAL, "
                            "Actief BIT, Sinds DATETIME, Foto BLOB)"),
             QStringLiteral("INSERT INTO Klant VALUES (1, 'Jansen', 12.5, 1, 45000.25, x'0102')"),
             QStringLiteral("INSERT INTO Klant VALUES (2, NULL, NULL, NULL, NULL, NULL)")});
    }

    // The directory and the database in it are removed with the fixture, after the connections
    // local to the test body have closed.
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(FileConnection, OpensTheFileAndReadsItsRows) {
    ado::Connection connection;
    EXPECT_EQ(connection.ConnectionString(), "");
    connection.Open(JetString(path_), QString(), QString(), 0);
    EXPECT_TRUE(connection.Connected());
    // A successful Open replaces the given string by an expanded one: here a user and a sharing
    // mode have been added that JetString did not write.
    EXPECT_EQ(connection.ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=" + path_ +
                  ";Mode=Share Deny None");

    OleVariant affected;
    ado::RecordsetPtr rs =
        connection.Execute(QStringLiteral("SELECT * FROM Klant ORDER BY Nr"), affected, 0);
    // A query that returns rows has no number of changed records and reports -1.
    EXPECT_EQ(affected, OleVariant(-1));
    ASSERT_TRUE(rs->Active());
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields().Count(), 6);
    // The lookup ignores case, so "nr" finds the column Nr. Item also takes an ordinal counted
    // from zero, as used further down.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("nr")).Value, OleVariant(1));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Naam")).Value, OleVariant(u"Jansen"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Saldo")).Value, OleVariant(12.5));
    // SQLite stores a plain 1 here and a plain 45000.25 in the next column. The declared types BIT
    // and DATETIME must turn them into a boolean and a date.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Actief")).Value, OleVariant(true));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Sinds")).Value, OleVariant(TDateTime(45000.25)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Foto")).Value, OleVariant(QByteArray("\x01\x02")));
    EXPECT_EQ(rs->Fields().Item(0).Name, "Nr");
    EXPECT_EQ(
        OleMessage([&] { rs->Fields().Item(QStringLiteral("Adres")); }),
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");

    rs->MoveNext();
    ASSERT_FALSE(rs->Eof());
    // Counting starts at 1 because column 0, Nr, is the one filled column of the second row.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(rs->Fields().Item(i).Value.IsNull()) << i;
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // The recordset is still open but stands past its last row, which gives another message than a
    // closed one. Moving on from here is an error too, unlike the step that reached the end.
    EXPECT_EQ(
        OleMessage([&] { rs->Fields().Item(0); }),
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
        "requires a current record.");
    EXPECT_FALSE(OleMessage([&] { rs->MoveNext(); }).isEmpty());
    rs->Close();
    EXPECT_FALSE(rs->Active());
    // Closing is not repeatable: the second Close raises an error, and so does asking for Eof
    // afterwards.
    EXPECT_EQ(OleMessage([&] { rs->Close(); }),
              "Operation is not allowed when the object is closed.");
    EXPECT_EQ(OleMessage([&] { rs->Eof(); }),
              "Operation is not allowed when the object is closed.");
    connection.Close();
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FileConnection, CommandsTellTheRecordsTheyChanged) {
    ado::Connection connection;
    connection.Open(JetString(path_));
    // The statements build on each other. The table starts with Nr 1 and 2, the insert adds 3 and
    // 4, so the update of Nr above 1 changes three rows. Statements that change no rows, such as
    // creating a table, report 0 and not the -1 of a query.
    const struct {
        const char* sql;
        int affected;
    } cases[] = {
        {"INSERT INTO Klant (Nr) VALUES (3), (4)", 2},
        {"UPDATE Klant SET Naam = 'x' WHERE Nr > 1", 3},
        {"UPDATE Klant SET Naam = 'x' WHERE Nr > 100", 0},
        {"CREATE TABLE Leeg (A INTEGER)", 0},
        {"DELETE FROM Klant WHERE Nr = 4;", 1},
    };
    for (const auto& c : cases) {
        OleVariant affected;
        const ado::RecordsetPtr rs = connection.Execute(QString::fromUtf8(c.sql), affected);
        EXPECT_EQ(affected, OleVariant(c.affected)) << c.sql;
        // A command without rows still returns a recordset object, but one that is not open;
        // callers have to ask Active() before reading from it.
        EXPECT_FALSE(rs->Active()) << c.sql;
    }
}

TEST_F(FileConnection, FailuresCarryTheEnginesMessage) {
    ado::Connection connection;
    connection.Open(JetString(path_));
    // A second statement after the semicolon is refused, whereas the closing semicolon of a single
    // statement is accepted in the test above. Text of blanks alone counts as no command.
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT * FROM Version", "no such table: Version"},
        {"SELECT Versie FROM Klant", "no such column: Versie"},
        {"SELECT 1; DELETE FROM Klant", "Characters found after end of SQL statement."},
        {"  ", "Command text was not set for the command object."},
        {"INSERT INTO Klant VALUES (", "incomplete input"},
    };
    for (const auto& c : cases) {
        OleVariant affected;
        EXPECT_EQ(OleMessage([&] { connection.Execute(QString::fromUtf8(c.sql), affected); }),
                  QString::fromUtf8(c.message));
    }
    // Nothing ran behind the refused second statement.
    OleVariant affected;
    EXPECT_FALSE(connection.Execute(QStringLiteral("SELECT * FROM Klant"), affected)->Eof());
}

TEST_F(FileConnection, OpeningFailsWithAReason) {
    // This file exists but holds no database. SQLite by itself notices that at the first read, so
    // Open must read from the file for the error to come from Open.
    QFile text(dir_.filePath(QStringLiteral("notes.mdb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(2048, 'x'));
    text.close();
    const QString missing = dir_.filePath(QStringLiteral("missing.mdb"));
    // A missing file has to be an error, although SQLite by default would create an empty database
    // in its place. A directory gets the same message. The row with option 16 uses a good string,
    // so the option alone causes its failure.
    const struct {
        QString connectionString;
        int options;
        QString message;
    } cases[] = {
        {JetString(missing), 0, "Could not find file '" + missing + "'."},
        {JetString(dir_.path()), 0, "Could not find file '" + dir_.path() + "'."},
        {JetString(text.fileName()), 0, QStringLiteral("file is not a database")},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=x"), 0,
         QStringLiteral("Provider cannot be found. It may not be properly installed.")},
        {JetString(path_), 16,
         QStringLiteral(
             "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
             "with one another.")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source={x"), 0,
         QStringLiteral(
             "Format of the initialization string does not conform to the OLE DB specification.")},
    };
    for (const auto& c : cases) {
        ado::Connection connection;
        EXPECT_EQ(OleMessage([&] {
                      connection.Open(c.connectionString, QString(), QString(), c.options);
                  }),
                  c.message);
        EXPECT_FALSE(connection.Connected());
        // After a failed Open the string is still the one passed in, not expanded, and the
        // connection counts as closed, so Close raises its usual error.
        EXPECT_EQ(connection.ConnectionString(), c.connectionString);
        EXPECT_EQ(OleMessage([&] { connection.Close(); }),
                  "Operation is not allowed when the object is closed.");
    }
}

TEST_F(FileConnection, ClosingTheConnectionClosesItsRecordsets) {
    // Declared outside the block so that the recordset outlives its connection.
    ado::RecordsetPtr rs;
    {
        ado::Connection connection;
        connection.Open(JetString(path_));
        OleVariant affected;
        rs = connection.Execute(QStringLiteral("SELECT * FROM Klant"), affected);
        ASSERT_TRUE(rs->Active());
        connection.Close();
        EXPECT_FALSE(rs->Active());
        EXPECT_EQ(OleMessage([&] { rs->Close(); }),
                  "Operation is not allowed when the object is closed.");
        EXPECT_EQ(OleMessage([&] { connection.Execute(QStringLiteral("SELECT 1"), affected); }),
                  "Operation is not allowed when the object is closed.");
        // A closed connection can be opened again. This time nothing is closed by hand, which
        // leaves the connection's destructor to close the new recordset.
        connection.Open(JetString(path_));
        rs = connection.Execute(QStringLiteral("SELECT * FROM Klant"), affected);
    }
    // The connection went first; its recordset is closed, not dangling.
    EXPECT_FALSE(rs->Active());
}

TEST_F(FileConnection, ExclusiveOpenLocksOutEveryOtherConnection) {
    ado::Connection shared1, shared2;
    shared1.Open(JetString(path_));
    shared2.Open(JetString(path_));
    OleVariant affected;
    // The second connection reads the new name at once, so the update is committed when Execute
    // returns and needs no further call.
    shared1.Execute(QStringLiteral("UPDATE Klant SET Naam = 'Pietersen' WHERE Nr = 1"), affected);
    ado::RecordsetPtr rs =
        shared2.Execute(QStringLiteral("SELECT Naam FROM Klant WHERE Nr = 1"), affected);
    EXPECT_EQ(rs->Fields().Item(0).Value, OleVariant(u"Pietersen"));
    rs->Close();
    // Both shared connections are closed before the exclusive one opens, which then has the file
    // to itself.
    shared1.Close();
    shared2.Close();

    ado::Connection exclusive;
    exclusive.Open(JetString(path_, true));
    EXPECT_TRUE(exclusive.ConnectionString().endsWith(QStringLiteral(";Mode=Share Exclusive")));
    ado::Connection other;
    // The lock is reported by Open itself and not put off until the first command.
    EXPECT_EQ(OleMessage([&] { other.Open(JetString(path_)); }), "database is locked");
    EXPECT_EQ(exclusive.Execute(QStringLiteral("DELETE FROM Klant"), affected)->Active(), false);
    EXPECT_EQ(affected, OleVariant(2));
    exclusive.Close();
    // The object whose Open failed is used again once the lock is gone, and finds the table
    // emptied by the exclusive connection.
    other.Open(JetString(path_));
    EXPECT_TRUE(other.Execute(QStringLiteral("SELECT * FROM Klant"), affected)->Eof());
}

TEST_F(FileConnection, FileNamesWithSeparatorsStandInBraces) {
    // The semicolon would end a plain value, so ConnectionValue puts the path in braces and
    // doubles the closing brace within it: {c} is written as {c}}.
    const QString odd = dir_.filePath(QStringLiteral("a;b {c}.mdb"));
    CreateDatabase(odd, {QStringLiteral("CREATE TABLE T (A INTEGER)")});
    ado::Connection connection;
    connection.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                    ado::ConnectionValue(odd));
    // The path is compared after parsing because the expanded string may hold it in its quoted
    // form.
    EXPECT_EQ(ado::AttributeValue(ado::ParseConnectionString(connection.ConnectionString()),
                                  QStringLiteral("Data Source")),
              odd);
}

} // namespace
