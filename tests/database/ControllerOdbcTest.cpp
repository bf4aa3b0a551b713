// The controller on ODBC data sources: SQLite files through the SQLite ODBC driver, and a
// PostgreSQL database through psqlODBC where the machine can run one.

#include "ControllerFixture.h"
#include "database/DatabaseConnectie.h"
#include "platform/ado/ConnectionString.h"
#include "support/database/OdbcConfiguration.h"
#include "support/database/PostgresServer.h"
#include "support/database/SqliteFile.h"

#include <QDir>

namespace {

using kolva::test::OdbcConfiguration;

// Start of the connection string expected when a data source is used; its name follows directly.
// Extra parts such as Exclusive=1 or UID and PWD stand before "Data Source", so tests that expect
// them spell out the whole string.
const QString kOdbc = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=");
// Key under which the tests write the login slot: Active01 switches it on, UID01 and PWD01 hold
// the user and password.
const QString kSlots = QStringLiteral("\\SOFTWARE\\Tamsolve\\Kolva");

// Gives each test an office database whose version row is (12, '12.0.3') and a way to register
// data sources over it. The ODBC configuration is one shared instance, so a name registered here
// would outlive the test unless sources_ remembers it for removal.
class ControllerOdbc : public kolva::test::ControllerFixture {
protected:
    // The base runs first because folder_ is used right after it. The file name is appended
    // without a separator, so folder_ has to end in one.
    void SetUp() override {
        ControllerFixture::SetUp();
        office_ = folder_ + QStringLiteral("kantoorDatabase.mdb");
        kolva::test::CreateDatabase(
            office_, {QStringLiteral("CREATE TABLE Version (Versie INTEGER, VersieString TEXT)"),
                      QStringLiteral("INSERT INTO Version VALUES (12, '12.0.3')")});
    }
    // Runs after a failed assertion or a skip as well, so the registered names are removed on
    // those paths too.
    void TearDown() override {
        for (const QString& name : std::as_const(sources_))
            OdbcConfiguration::Instance().RemoveDataSource(name);
        ControllerFixture::TearDown();
    }
    // A data source of the SQLite driver over `database`, with DBQ naming it as well.
    void addSqliteSource(const QString& name, const QString& database) {
        OdbcConfiguration::Instance().AddDataSource(
            name, OdbcConfiguration::SqliteDriver(),
            {{QStringLiteral("Database"), database}, {QStringLiteral("DBQ"), database}});
        // A source missing from this list would stay registered and could change which database a
        // later test opens.
        sources_ << name;
    }

    QString office_;
    QStringList sources_;
};

TEST_F(ControllerOdbc, APrefixedDataSourceIsOpenedThroughOdbc) {
    addSqliteSource(QStringLiteral("T_kantoorDatabase"), office_);
    // The prefix and the name together give the data source looked for: "T_" + "kantoorDatabase"
    // is "T_kantoorDatabase".
    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QStringLiteral("T_"));
    EXPECT_EQ(db.ConnectionString(), kOdbc + "T_kantoorDatabase");
    // The kind follows the database behind the source, not the route to it, so an .mdb file opened
    // through ODBC still counts as Access.
    EXPECT_EQ(db.KindOfDB, dbAccess);
    db.GetVersion();
    EXPECT_EQ(db.DBversion, 12);
    EXPECT_EQ(db.DBversionstring, "12.0.3");
    EXPECT_EQ(db.QueryExecute(QStringLiteral("UPDATE Version SET Versie = 13")), 1);
    // For a data source the answer is false even when a repair is asked for, and no message is
    // shown.
    EXPECT_FALSE(db.CheckWritable(true));
    EXPECT_TRUE(messages_.isEmpty());

    // Opened while db still holds the same source; the test looks only at where Exclusive=1 lands
    // in the string.
    TControllerDB exclusive(QStringLiteral("kantoorDatabase"), true, QStringLiteral("T_"));
    EXPECT_EQ(
        exclusive.ConnectionString(),
        "Provider=MSDASQL.1;Persist Security Info=False;Exclusive=1;Data Source=T_kantoorDatabase");
}

// A null prefix means that no argument was given, so ODBCPrefix.txt decides. A prefix of blanks
// does count as an argument and sets the file aside.
TEST_F(ControllerOdbc, WithoutAPrefixArgumentThePrefixFileCounts) {
    // This source carries the bare name. With prefix "X" in force it must not be picked up,
    // although it would open the same database.
    addSqliteSource(QStringLiteral("kantoorDatabase"), office_);
    // The line end is no part of the prefix. The same "X" also selects the registry value for the
    // folder, "X" + "_KolvaDataMap", which is why that value is set under this name.
    kolva::test::WriteFile(ProgramFile(QStringLiteral("ODBCPrefix.txt")), "X\r\n");
    setMachineValue(QStringLiteral("SOFTWARE\\tamsolve\\kolva"), QStringLiteral("X_KolvaDataMap"),
                    folder_);
    // "XkantoorDatabase" is not registered: the file in the database folder is opened.
    EXPECT_EQ(TControllerDB(QStringLiteral("kantoorDatabase"), false, QString()).ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + office_);
    // Only the registration changes here: the same constructor arguments that opened the file now
    // lead to the data source.
    addSqliteSource(QStringLiteral("XkantoorDatabase"), office_);
    EXPECT_EQ(TControllerDB(QStringLiteral("kantoorDatabase"), false, QString()).ConnectionString(),
              kOdbc + "XkantoorDatabase");
    // A prefix argument wins over the file.
    EXPECT_EQ(TControllerDB(QStringLiteral("kantoorDatabase"), false, QStringLiteral("  "))
                  .ConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + office_);
}

TEST_F(ControllerOdbc, TheKindComesFromTheExpandedConnectionString) {
    // The SQLite driver opens a relative database name in the current folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end. Without the
    // change, the relative name of case "B_" would not lead to the file made below.
    ASSERT_TRUE(QDir::setCurrent(data_.path()));
    kolva::test::CreateDatabase(data_.filePath(QStringLiteral("DozadoRoviz")));
    kolva::test::CreateDatabase(data_.filePath(QStringLiteral("ander.db")));
    kolva::test::CreateDatabase(data_.filePath(QStringLiteral("KANTOORDATABASE.MDB")));
    // All three sources end in "kantoorDatabase", so only the database behind them can make a
    // difference. "B_" leads to DozadoRoviz and gives dbSQLserver; the upper-case office file and
    // the unrelated ander.db both give dbAccess.
    const struct {
        const char* prefix;
        QString database;
        TDatabaseType kind;
    } cases[] = {
        {"A_", data_.filePath(QStringLiteral("KANTOORDATABASE.MDB")), dbAccess},
        {"B_", QStringLiteral("DozadoRoviz"), dbSQLserver},
        {"C_", data_.filePath(QStringLiteral("ander.db")), dbAccess},
    };
    for (const auto& c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix);
        addSqliteSource(prefix + QStringLiteral("kantoorDatabase"), c.database);
        TControllerDB db(QStringLiteral("kantoorDatabase"), false, prefix);
        // A mismatch is reported without leaving the test, so the remaining cases run and the
        // current folder is restored.
        EXPECT_EQ(db.KindOfDB, c.kind) << c.prefix;
    }
    QDir::setCurrent(previous);
}

TEST_F(ControllerOdbc, AFailedOpenNeverShowsThePassword) {
    setMachineInteger(kSlots, QStringLiteral("Active01"), 1);
    setMachineValue(kSlots, QStringLiteral("UID01"), QStringLiteral("beheer"));
    // The semicolon also separates the parts of a connection string, so this password shows
    // whether masking covers the value beyond it.
    setMachineValue(kSlots, QStringLiteral("PWD01"), QStringLiteral("Zeer;Vertrouwelijk"));
    // The source itself is registered, so the controller chooses ODBC and builds the full string
    // with the login; the open then fails on the path.
    addSqliteSource(QStringLiteral("Kantoor"), QStringLiteral("/nergens/te/vinden/kantoor.db"));
    // The mask has five asterisks for a password of 18 characters, so its length does not show
    // either.
    const QString shown = QStringLiteral(
        "Provider=MSDASQL.1;Persist Security Info=False;UID=beheer;PWD=*****;Data Source=Kantoor");
    QString reason;
    try {
        TControllerDB db(QStringLiteral("Kantoor"), false, QString());
        FAIL() << "opened";
    } catch (const EKolvaDBError& e) {
        // The driver words its own error, so that text is taken from the message and reused below;
        // the rest is compared literally. If the label were missing, section would return an empty
        // string and the next check would fail.
        reason = e.Message().section(QStringLiteral("Systeemmelding: "), 1);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(e.Message(), "Fout bij het openen van de Kantoor.\rConnectionString: \"" + shown +
                                   "\"\rSysteemmelding: " + reason);
    }
    const QStringList log = LogMessages();
    // Stops the test here on another count, because log[0] is read next.
    ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], "303 Fout bij openen database Kantoor. " + reason +
                          " (EOleException). Connection: " + shown);
    // Searches the whole log for the part after the semicolon, which a mask ending at the
    // separator would leave readable.
    EXPECT_FALSE(kolva::test::ReadFile(TDebug::LogFileName()).contains("Vertrouwelijk"));
}

TEST_F(ControllerOdbc, ASlotOfTheWrongTypeStopsTheOpenBeforeAnyAttempt) {
    addSqliteSource(QStringLiteral("kantoorDatabase"), office_);
    // Text where the other tests write the integer 1. Reading it raises ERegistryException, which
    // reaches the caller without being wrapped in EKolvaDBError.
    setMachineValue(kSlots, QStringLiteral("Active01"), QStringLiteral("ja"));
    EXPECT_THROW(TControllerDB(QStringLiteral("kantoorDatabase"), false, QString()),
                 ERegistryException);
    const QStringList log = LogMessages();
    // The one entry comes from closing; there is no "303" entry for a failed open, since no open
    // was tried.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Fout bij sluiten database: ")));
}

// A real PostgreSQL database named dozadoroviz: the SQL-server kind.
class ControllerPostgres : public ControllerOdbc {
protected:
    // One server serves the whole suite, so tables and roles made by one test can still be there
    // in the next.
    static void SetUpTestSuite() {
        server_ = new kolva::test::PostgresServer(QStringLiteral("dozadoroviz"));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // A skip in SetUp keeps the test body from running. The driver is checked before the server,
    // so the reason given names the first thing that is lacking.
    void SetUp() override {
        ControllerOdbc::SetUp();
        if (OdbcConfiguration::Instance().PostgresDriver().isEmpty())
            GTEST_SKIP() << "psqlODBC is not installed";
        if (!server_->Running())
            GTEST_SKIP() << server_->Reason().toStdString();
    }
    // A data source of psqlODBC over the database of the server.
    void addPostgresSource(const QString& name) {
        // Servername holds the folder of the server's Unix socket instead of a host name. The port
        // is still needed, as PostgreSQL makes it part of the socket's file name.
        OdbcConfiguration::Instance().AddDataSource(
            name, OdbcConfiguration::Instance().PostgresDriver(),
            {{QStringLiteral("Servername"), server_->SocketFolder()},
             {QStringLiteral("Port"), QString::number(server_->Port())},
             {QStringLiteral("Database"), QStringLiteral("dozadoroviz")}});
        sources_ << name;
    }

    static kolva::test::PostgresServer* server_;
};
kolva::test::PostgresServer* ControllerPostgres::server_ = nullptr;

TEST_F(ControllerPostgres, ADozadorovizDatabaseIsSqlServer) {
    // The table is dropped first because the database is shared by the suite; a second copy would
    // make CREATE TABLE fail.
    ASSERT_TRUE(server_->Run(
        QStringLiteral("DROP TABLE IF EXISTS version; CREATE TABLE version (versie integer, "
                       "versiestring varchar(20)); INSERT INTO version VALUES (4, '4.2')")));
    addPostgresSource(QStringLiteral("P_kantoorDatabase"));
    setMachineInteger(kSlots, QStringLiteral("Active01"), 1);
    setMachineValue(kSlots, QStringLiteral("UID01"), server_->User());
    // Braces and a semicolon have a meaning of their own in ODBC connection strings, so the login
    // succeeds only if the value is quoted properly on its way to the driver.
    setMachineValue(kSlots, QStringLiteral("PWD01"), QStringLiteral("{niet;nodig}"));

    TControllerDB db(QStringLiteral("kantoorDatabase"), false, QStringLiteral("P_"));
    // The source is called kantoorDatabase, but the database behind it is dozadoroviz, and that
    // decides the kind.
    EXPECT_EQ(db.KindOfDB, dbSQLserver);
    EXPECT_FALSE(db.DBconnection()->ConnectionString().contains(QStringLiteral("nodig")));
    db.GetVersion();
    EXPECT_EQ(db.DBversion, 4);
    EXPECT_EQ(db.DBversionstring, "4.2");
    EXPECT_EQ(db.QueryExecute(QStringLiteral("UPDATE version SET versie = 5")), 1);
    ado::RecordsetPtr rs = db.OpenQuery(QStringLiteral("SELECT versie FROM version"));
    // The column was created as "versie"; the field is found under "Versie", so the lookup ignores
    // case.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Versie")).Value.AsInteger(), 5);
    db.CloseQuery(rs);
    try {
        db.QueryExecute(QStringLiteral("DELETE FROM relatie"));
        FAIL();
    } catch (const EKolvaDBError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("relatie"))) << e.Message().toStdString();
    }
}

// A password that begins with a quote and ends in a blank reaches the server whole.
TEST_F(ControllerPostgres, APasswordWithAQuoteAndBlanksLogsIn) {
    const QString password = QStringLiteral("\"Zeer geheim ");
    // The password exists on the server exactly as written, including the opening quote and the
    // closing blank.
    ASSERT_TRUE(server_->AddPasswordRole(QStringLiteral("kassier"), password))
        << server_->Reason().toStdString();
    addPostgresSource(QStringLiteral("Kassa"));
    setMachineInteger(kSlots, QStringLiteral("Active01"), 1);
    setMachineValue(kSlots, QStringLiteral("UID01"), QStringLiteral("kassier"));

    setMachineValue(kSlots, QStringLiteral("PWD01"), password);
    // The temporary controller connects and closes again within this statement, so the next
    // attempt logs in afresh.
    EXPECT_NO_THROW(TControllerDB(QStringLiteral("Kassa"), false, QString()));
    // Without the blank at its end the password is wrong: the server does check it.
    setMachineValue(kSlots, QStringLiteral("PWD01"), password.trimmed());
    // User and source are unchanged; the missing blank is the only difference between this attempt
    // and the one that succeeded.
    EXPECT_THROW(TControllerDB(QStringLiteral("Kassa"), false, QString()), EKolvaDBError);
}

} // namespace
