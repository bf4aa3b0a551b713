// The controller on database files.

#include "ControllerFixture.h"
#include "database/DatabaseConnectie.h"
#include "database/DatabaseConnectie_p.h"
#include "support/database/SqliteFile.h"

#include <QFile>

namespace {

using kolva::test::CreateDatabase;

// Start of the connection string expected when a database file is opened directly; the full path
// follows.
const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// Gives each test an office database with two customers and an empty Version table. The row counts
// expected below rest on those two customers, and tests that need a version insert it themselves.
class Controller : public kolva::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        office_ = folder_ + QStringLiteral("kantoorDatabase.mdb");
        CreateDatabase(
            office_, {QStringLiteral("CREATE TABLE Version (Versie INTEGER, VersieString TEXT)"),
                      QStringLiteral("CREATE TABLE Klant (Nr INTEGER, Naam TEXT)"),
                      QStringLiteral("INSERT INTO Klant VALUES (1, 'Jansen'), (2, 'Pietersen')")});
    }
    QString office_;
};

TEST_F(Controller, OpensTheOfficeDatabaseByNameInTheDatabaseFolder) {
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
    // The name turned into a path: the database folder, then "kantoorDatabase", then ".mdb".
    EXPECT_EQ(db.ConnectionString(), kJet + office_);
    EXPECT_EQ(db.KindOfDB, dbAccess);
    EXPECT_EQ(db.DBnaam, "kantoorDatabase");
    // Opening does not read the version; both fields keep these starting values until GetVersion
    // is called.
    EXPECT_EQ(db.DBversion, 0);
    EXPECT_EQ(db.DBversionstring, "");
    EXPECT_TRUE(db.CheckConnection());
    EXPECT_TRUE(db.DBconnection()->Connected());
    // A path to the name is no part of it: only its file name counts.
    TControllerDB byPath(QStringLiteral("/elders/kantoorDatabase"), false, QStringLiteral("T_"));
    // The folder "/elders/" is dropped. No source "T_kantoorDatabase" is registered, so the prefix
    // does not keep the controller from opening the file.
    EXPECT_EQ(byPath.ConnectionString(), kJet + office_);
}

TEST_F(Controller, TheDatabaseFolderIsNormalised) {
    const struct {
        QString folder;
        QString normalised;
    } cases[] = {
        {QStringLiteral("\\\\?\\") + folder_ + QStringLiteral("bin/../"), folder_},
        {folder_ + QStringLiteral("./sub/../"), folder_},
        {QStringLiteral("/srv/App/bin/../data/database/"),
         QStringLiteral("/srv/App/data/database/")},
        {QStringLiteral("x\\\\?\\/a/"), QStringLiteral("x\\\\?\\/a/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(databaseconnectie::NormalizeFolder(c.folder), c.normalised)
            << c.folder.toStdString();

    // Without a prefix the value is named "_KolvaDataMap". It holds the same folder in its
    // unnormalised form, so the connection string below shows that the constructor normalises what
    // it reads.
    setMachineValue(QStringLiteral("SOFTWARE\\tamsolve\\kolva"), QStringLiteral("_KolvaDataMap"),
                    QStringLiteral("\\\\?\\") + folder_ + QStringLiteral("bin/../"));
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
    EXPECT_EQ(db.ConnectionString(), kJet + office_);
}

TEST_F(Controller, ANameWithMdbIsTheFileItself) {
    const QString office = data_.filePath(QStringLiteral("Office.mdb"));
    QFile::copy(office_, office);
    // Held by pointer so that the test itself decides when the exclusive connection ends.
    auto db = std::make_unique<TControllerDB>(office, true, QString());
    EXPECT_EQ(db->ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Exclusive=1;Data Source=" + office);
    EXPECT_EQ(db->KindOfDB, dbAccess);
    // Opened exclusively, nobody else gets in until it closes.
    EXPECT_THROW(TControllerDB(office, false, QString()), EKolvaDBError);
    // Destroying the controller closes its connection and frees the file for the next open.
    db.reset();
    EXPECT_NO_THROW(TControllerDB(office, false, QString()));
}

TEST_F(Controller, AFailedOpenIsLoggedAndReported) {
    // ".MDB" is no ".mdb": the name becomes a file name in the database folder.
    const QString name = data_.filePath(QStringLiteral("Office.MDB"));
    // The check for ".mdb" is case-sensitive. "Office.MDB" is therefore treated as a plain name:
    // its folder is dropped and ".mdb" is appended, giving "Office.MDB.mdb".
    const QString looked = folder_ + QStringLiteral("Office.MDB.mdb");
    try {
        TControllerDB db(name, false, QString());
        FAIL() << "opened";
    } catch (const EKolvaDBError& e) {
        EXPECT_EQ(e.ClassName(), "EKolvaDBError");
        // The message names the database as the caller passed it, while the connection string and
        // the system text name the file that was looked for.
        EXPECT_EQ(e.Message(), "Fout bij het openen van de " + name + ".\rConnectionString: \"" +
                                   kJet + looked + "\"\rSysteemmelding: Could not find file '" +
                                   looked + "'.");
    }
    const QStringList log = LogMessages();
    // The failed open is logged first, then the close of the half-built controller; the checks
    // below depend on that order.
    ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], "303 Fout bij openen database " + name + ". Could not find file '" + looked +
                          "'. (EOleException). Connection: " + kJet + looked);
    // The unfinished controller closes its connection, which never opened.
    EXPECT_EQ(log[1], "Fout bij sluiten database: [EOleException] Operation is not allowed when "
                      "the object is closed.");
}

TEST_F(Controller, GetVersionReadsTheFirstRow) {
    // The second case relies on SQLite's column types: '12' is stored as a number in the INTEGER
    // column and 3 as text in the TEXT column. In the first case the row with 8 is ignored.
    const struct {
        const char* rows;
        bool raises;
        int version;
        const char* text;
    } cases[] = {
        {"(7, '7.1.0'), (8, '8.0')", false, 7, "7.1.0"},
        {"('12', 3)", false, 12, "3"},
        {"", true, 41, "vorige"},     // no row: nothing is read
        {"(NULL, 'x')", true, 0, ""}, // Null "Versie": "VersieString" is not read
        {"(5, NULL)", true, 5, "0"},  // Null "VersieString" counts as an error too
    };
    for (const auto& c : cases) {
        TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
        // All cases use the same file, so the rows of the previous round have to go first.
        db.QueryExecute(QStringLiteral("DELETE FROM Version"));
        if (*c.rows)
            db.QueryExecute(QStringLiteral("INSERT INTO Version VALUES ") +
                            QString::fromUtf8(c.rows));
        // Recognisable old values show which fields GetVersion overwrites. Without a row both
        // survive, while a Null in "Versie" replaces them with 0 and an empty text.
        db.DBversion = 41;
        db.DBversionstring = QStringLiteral("vorige");
        if (c.raises) {
            try {
                db.GetVersion();
                // Records the failure but lets the remaining cases run, which FAIL would not.
                ADD_FAILURE() << c.rows;
            } catch (const EKolvaDBError& e) {
                EXPECT_EQ(e.Message(), "Databaseversie laat zich niet lezen.");
            }
        } else {
            db.GetVersion();
        }
        EXPECT_EQ(db.DBversion, c.version) << c.rows;
        EXPECT_EQ(db.DBversionstring, QString::fromUtf8(c.text)) << c.rows;
    }
}

TEST_F(Controller, GetVersionWithoutTheTableFailsAsThePlatformDoes) {
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
    // A missing table or column comes through as EOleException, unlike a missing row or a Null
    // value, which GetVersion reports as EKolvaDBError.
    db.QueryExecute(QStringLiteral("DROP TABLE Version"));
    try {
        db.GetVersion();
        FAIL();
    } catch (const EKolvaDBError&) {
        FAIL() << "wrapped";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "no such table: Version");
    }
    // Now the table and a row exist, but neither column that GetVersion reads does.
    db.QueryExecute(QStringLiteral("CREATE TABLE Version (Nummer INTEGER)"));
    db.QueryExecute(QStringLiteral("INSERT INTO Version VALUES (1)"));
    EXPECT_THROW(db.GetVersion(), EOleException);
}

TEST_F(Controller, QueriesAndTheirFailures) {
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
    ado::RecordsetPtr rs = db.OpenQuery(QStringLiteral("SELECT Naam FROM Klant ORDER BY Nr"));
    ASSERT_TRUE(rs);
    // The recordset stands on its first row after opening, so the field can be read without
    // moving.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Naam")).Value.AsString(), "Jansen");
    // CloseQuery closes the recordset but leaves the caller's pointer set. A second call therefore
    // meets a closed recordset and raises, whereas an empty pointer is accepted.
    db.CloseQuery(rs);
    EXPECT_TRUE(rs);
    EXPECT_FALSE(rs->Active());
    EXPECT_THROW(db.CloseQuery(rs), EOleException);
    ado::RecordsetPtr none;
    EXPECT_NO_THROW(db.CloseQuery(none));

    EXPECT_EQ(db.QueryExecute(QStringLiteral("UPDATE Klant SET Naam = 'x'")), 2);
    EXPECT_EQ(db.QueryExecute(QStringLiteral("INSERT INTO Klant VALUES (3, 'y')")), 1);
    // Customers 2 and 3 match, the latter inserted one line earlier; customer 1 stays.
    EXPECT_EQ(db.QueryExecuteWithoutError(QStringLiteral("DELETE FROM Klant WHERE Nr > 1")), 2);
    // A SELECT has no count of affected rows, which is returned as -1.
    EXPECT_EQ(db.QueryExecute(QStringLiteral("SELECT * FROM Klant")), -1);

    const QString sql = QStringLiteral("UPDATE Relatie SET Naam = 'x'");
    const QString message = "Deze sql-query kan niet worden uitgevoerd: \r\n\"" + sql +
                            "\"\r\nSysteemmelding: no such table: Relatie";
    // The plus sign turns each lambda into a plain function pointer, giving both the one type that
    // the list needs. Both calls must wrap the failure in the same message.
    for (auto run : {+[](TControllerDB&d, const QString&s) { d.QueryExecute(s); },
                     +[](TControllerDB&d, const QString&s) { d.OpenQuery(s); }}) {
        try {
            run(db, sql);
            ADD_FAILURE();
        } catch (const EKolvaDBError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    try {
        // This variant raises too; the difference is that the platform's own exception arrives,
        // without the text of the query around it.
        db.QueryExecuteWithoutError(sql);
        FAIL();
    } catch (const EKolvaDBError&) {
        FAIL() << "wrapped";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "no such table: Relatie");
    }
}

TEST_F(Controller, CheckWritableMakesAReadOnlyFileWritableAndReopens) {
    const QString office = data_.filePath(QStringLiteral("Office.mdb"));
    QFile::copy(office_, office);
    ASSERT_TRUE(
        QFile::setPermissions(office, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TControllerDB db(office, true, QString());
    // Keeping this pointer holds the old connection object alive, so it can be compared with its
    // successor and checked for being closed.
    const ado::ConnectionPtr first = db.DBconnection();

    // True means that the file was found read-only. With false as argument that is only reported:
    // the permissions and the connection stay as they were.
    EXPECT_TRUE(db.CheckWritable(false));
    EXPECT_FALSE(QFile::permissions(office) & QFile::WriteOwner);
    EXPECT_EQ(db.DBconnection(), first);

    // The answer is again the state found on entry, so it is true although the file is writable
    // afterwards. Write permission is added to the existing permissions, so others can still read.
    EXPECT_TRUE(db.CheckWritable(true));
    EXPECT_TRUE(QFile::permissions(office) & QFile::WriteOwner);
    EXPECT_TRUE(QFile::permissions(office) & QFile::ReadOther);
    // Reopened by a new connection, no longer exclusive.
    EXPECT_NE(db.DBconnection(), first);
    EXPECT_FALSE(first->Connected());
    EXPECT_EQ(db.ConnectionString(), kJet + office);
    // A second controller gets in while db is still open, which the exclusive connection would
    // have prevented.
    EXPECT_NO_THROW(TControllerDB(office, false, QString()));
    EXPECT_EQ(db.QueryExecute(QStringLiteral("DELETE FROM Klant")), 2);

    // The file is writable by now, so there is nothing left to repair.
    EXPECT_FALSE(db.CheckWritable(true));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(Controller, CheckWritableWithoutTheFileSaysNo) {
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
    // The controller was given a bare name instead of a path. The answer is false although its
    // database is open, and no message appears.
    EXPECT_FALSE(db.CheckWritable(true));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(Controller, CheckWritableShowsItsFailures) {
    const QString office = data_.filePath(QStringLiteral("Office.mdb"));
    QFile::copy(office_, office);
    QFile::setPermissions(office, QFile::ReadOwner);
    TControllerDB db(office, false, QString());
    // Closing the connection beforehand makes the close inside CheckWritable raise, as closing
    // twice is not allowed.
    db.DBconnection()->Close();
    // The close before the reopen fails: shown, and the answer found so far returned.
    EXPECT_TRUE(db.CheckWritable(true));
    // Exactly one message is expected, and the test stops on another count because messages_[0] is
    // read next.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(
        messages_[0],
        "De file " + office +
            " is niet beschrijfbaar.\r\nDit kan problemen voor de werking van dit programma.");
}

TEST_F(Controller, AFailingCloseIsLoggedNotRaised) {
    {
        TControllerDB db(QStringLiteral("kantoorDatabase"), false, QString());
        // The destructor closes again and meets a closed connection. That error must end up in the
        // log, since an exception leaving a destructor would normally end the program.
        db.DBconnection()->Close();
    }
    EXPECT_EQ(LogMessages(), QStringList{"Fout bij sluiten database: [EOleException] Operation is "
                                         "not allowed when the object is closed."});
}

// A derived controller whose GetVersion leaves a visible mark in the text, so a test can tell
// which class was created.
class CountingController : public TControllerDB {
public:
    using TControllerDB::TControllerDB;
    // The base has to run first: it fills DBversionstring, to which the mark is then added.
    void GetVersion() override {
        TControllerDB::GetVersion();
        DBversionstring = QStringLiteral("eigen ") + DBversionstring;
    }
};

TEST_F(Controller, AControllerClassMakesItsOwnKind) {
    TControllerDB plain(QStringLiteral("kantoorDatabase"), false, QString());
    plain.QueryExecute(QStringLiteral("INSERT INTO Version VALUES (3, '3.0')"));
    // A TControllerDBClass value points to one instantiation of Create, so the class to build can
    // be chosen at run time. Both are called alike and return a TControllerDB.
    for (const TControllerDBClass cls :
         {&TControllerDB::Create<>, &TControllerDB::Create<CountingController>}) {
        const std::unique_ptr<TControllerDB> db =
            cls(QStringLiteral("kantoorDatabase"), false, QString());
        // Called through the base class, so "eigen 3.0" appears only if the derived object was
        // really made and its override is reached.
        db->GetVersion();
        EXPECT_EQ(db->DBversion, 3);
        EXPECT_EQ(db->DBversionstring, cls == &TControllerDB::Create<> ? "3.0" : "eigen 3.0");
    }
}

TEST(ReadField, NullBecomesTheDefaultOfItsType) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mdb"));
    // One row serves all cases: "Leeg" is Null and "Vol" holds 9.
    CreateDatabase(file, {QStringLiteral("CREATE TABLE T (Leeg TEXT, Vol INTEGER)"),
                          QStringLiteral("INSERT INTO T VALUES (NULL, 9)")});
    ado::Connection connection;
    connection.Open(kJet + file);
    OleVariant affected;
    const ado::RecordsetPtr rs = connection.Execute(QStringLiteral("SELECT * FROM T"), affected);
    // Type numbers with the value expected for a Null when the last argument is false: 0, an empty
    // text or false, depending on the type.
    const struct {
        int type;
        OleVariant value;
    } cases[] = {
        {2, OleVariant(0)},          {3, OleVariant(0)},           {4, OleVariant(0)},
        {5, OleVariant(0)},          {7, OleVariant(0)},           {8, OleVariant(QString())},
        {72, OleVariant(QString())}, {256, OleVariant(QString())}, {11, OleVariant(false)},
        {17, OleVariant(0)},
    };
    for (const auto& c : cases) {
        bool error = false;
        OleVariant value;
        databaseconnectie::ReadField(c.type, *rs, QStringLiteral("Leeg"), value, error, false);
        EXPECT_EQ(value, c.value) << c.type;
        EXPECT_FALSE(error);
        // With a filled field the type number makes no difference: 9 comes back for each case,
        // those for text and false included. The last argument is true here, but without a Null
        // the error flag stays clear.
        databaseconnectie::ReadField(c.type, *rs, QStringLiteral("Vol"), value, error, true);
        EXPECT_EQ(value, OleVariant(9)) << c.type;
    }
    bool error = false;
    OleVariant value;
    // With true as last argument a Null is an error and gives 0 even for type 8, which gave an
    // empty text above. This is how GetVersion comes to "0" for a Null "VersieString".
    databaseconnectie::ReadField(8, *rs, QStringLiteral("Leeg"), value, error, true);
    EXPECT_EQ(value, OleVariant(0));
    EXPECT_TRUE(error);
    // Once the flag is set, nothing more is read.
    databaseconnectie::ReadField(3, *rs, QStringLiteral("Vol"), value, error, true);
    EXPECT_EQ(value, OleVariant(0));
    // No column "Geen" exists, yet nothing is raised, because the flag is still set and the field
    // is not looked up.
    databaseconnectie::ReadField(3, *rs, QStringLiteral("Geen"), value, error, true);
    // With the flag cleared the same call does reach the recordset and fails on the unknown name.
    error = false;
    EXPECT_THROW(databaseconnectie::ReadField(3, *rs, QStringLiteral("Geen"), value, error, true),
                 EOleException);
}

} // namespace
