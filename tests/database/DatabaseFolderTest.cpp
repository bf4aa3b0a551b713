/*
 * Checks which ODBC prefix, database folder and data sources a helper program reports when it runs
 * from an installation of its own. The fixture builds that installation in a temporary folder; the
 * tests then write the prefix file, odbc.ini and registry values that the program reads. Each call
 * of run() starts a new process and returns its printed output as a map, so whatever a case needs
 * has to be written before that call. Within a test the settings pile up, which lets later steps
 * show which source wins.
 */
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kolva::test::WriteFile;

// An installation folder holding a copy of the probe, a registry and an ODBC configuration of
// its own; run() starts the probe from there.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_.filePath(QStringLiteral("Kolva/EXE/probe"));
        // The folders must exist first, because QFile::copy does not create them.
        QDir().mkpath(dir_.filePath(QStringLiteral("Kolva/EXE")));
        QDir().mkpath(odbc());
        // Starts with an empty file, so no data source exists until a test writes one.
        WriteFile(odbc() + QStringLiteral("/odbc.ini"), QByteArray());
        ASSERT_TRUE(
            QFile::copy(kolva::test::HelperProgram(QStringLiteral("database_probe")), program_));
    }
    // Ends in a slash, since the tests append file names to it directly.
    QString appRoot() const { return dir_.filePath(QStringLiteral("Kolva/EXE/")); }
    QString odbc() const { return dir_.filePath(QStringLiteral("odbc")); }

    // Creates the key if needed. A failing ASSERT here leaves only this helper; the calling test
    // goes on with its failure recorded.
    void setValue(HKEY root, const QString& key, const QString& name, const QString& value) {
        TRegistry registry;
        registry.setRootKey(root);
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteString(name, value);
    }

    std::map<QString, QString> run(const QString& dsn = QString()) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // unixODBC looks for its system-wide files in this folder, which keeps the machine's own
        // data sources out of the test.
        env.insert(QStringLiteral("ODBCSYSINI"), odbc());
        env.insert(QStringLiteral("KOLVA_PROBE_DSN"), dsn);
        process.setProcessEnvironment(env);
        process.start(program_, {});
        EXPECT_TRUE(process.waitForFinished(60000));
        std::map<QString, QString> values;
        for (const QString& line :
             QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            // Splits at the first '=', so a value may contain more of them. Lines without one are
            // read as "name: value", with the blanks around the value removed.
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                values[line.left(eq)] = line.mid(eq + 1);
            else if (!line.isEmpty())
                values[line.section(u':', 0, 0)] = line.section(u':', 1).trimmed();
        }
        return values;
    }

    kolva::test::TempRegistry registry_;
    QTemporaryDir dir_;
    QString program_;
};

TEST_F(Installation, PrefixIsTheLastLineOfThePrefixFile) {
    // One closing line end does not start a new line, but a second one does, so "T_\r\n\r\n"
    // yields an empty prefix. Blanks and control characters around the text are dropped, as is a
    // byte order mark. Valid UTF-8 is decoded as such; the lone byte E1 is not, and is read as the
    // single character á.
    const struct {
        QByteArray file;
        const char* prefix;
    } cases[] = {
        {"  T_ \r\n", "T_"},         {"T_\r\n\r\n", ""}, {"first\nsecond", "second"},
        {"\tKolv\xE1\x01", "Kolvá"}, {"", ""},           {"Financi\xC3\xABle_", "Financiële_"},
        {"\xEF\xBB\xBFK_", "K_"},
    };
    for (const auto& c : cases) {
        WriteFile(appRoot() + QStringLiteral("ODBCPrefix.txt"), c.file);
        EXPECT_EQ(run()["odbcPrefix"], QString::fromUtf8(c.prefix)) << c.file.constData();
    }
    // A missing file gives the same result as an empty one.
    QFile::remove(appRoot() + QStringLiteral("ODBCPrefix.txt"));
    EXPECT_EQ(run()["odbcPrefix"], "");
}

TEST_F(Installation, DatabaseFolderComesFromTheFirstSourceThatHasOne) {
    // Nothing configured: the program folder and the conventional data folder, unresolved.
    EXPECT_EQ(run()["GetDatabaseFolder"], appRoot() + QStringLiteral("../data/database/"));

    // The data source of the office database, named with the prefix.
    WriteFile(appRoot() + QStringLiteral("ODBCPrefix.txt"), " T_ \r\n");
    WriteFile(odbc() + QStringLiteral("/odbc.ini"),
              "[T_kantoorDatabase]\nDriver=SQLite3\nDBQ=/srv/Kantoor/kantoor.mdb\n"
              "[nameless]\nDBQ=kantoor.mdb\n");
    // The file name is cut from DBQ and the folder keeps its closing slash:
    // "/srv/Kantoor/kantoor.mdb" becomes "/srv/Kantoor/".
    EXPECT_EQ(run()["GetDatabaseFolder"], "/srv/Kantoor/");

    // The user's value wins over the data source, the machine's over the user's.
    const QString key = QStringLiteral("SOFTWARE\\tamsolve\\kolva\\");
    // The value's name has two underscores because the prefix "T_" is followed by "_KolvaDataMap".
    // The folder is stored without a closing slash, which is added on reading.
    setValue(HKEY_CURRENT_USER, key, QStringLiteral("T__KolvaDataMap"),
             QStringLiteral("/home/data"));
    EXPECT_EQ(run()["GetDatabaseFolder"], "/home/data/");
    setValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("T__KolvaDataMap"),
             QStringLiteral("/srv/data/"));
    EXPECT_EQ(run()["GetDatabaseFolder"], "/srv/data/");

    // A value without the prefix is another value.
    WriteFile(appRoot() + QStringLiteral("ODBCPrefix.txt"), "");
    // With an empty prefix the names looked for are "_KolvaDataMap" and "kantoorDatabase". Neither
    // is configured here, so the default folder returns.
    EXPECT_EQ(run()["GetDatabaseFolder"], appRoot() + QStringLiteral("../data/database/"));
}

TEST_F(Installation, DataSourceWithoutAFolderGivesAnEmptyFolder) {
    // The source exists but names no file. It still counts as the source found, so the result is
    // empty and not the default folder.
    WriteFile(odbc() + QStringLiteral("/odbc.ini"), "[kantoorDatabase]\nDriver=SQLite3\n");
    EXPECT_EQ(run()["GetDatabaseFolder"], "");
    WriteFile(odbc() + QStringLiteral("/odbc.ini"), "[kantoorDatabase]\nDBQ=kantoor.mdb\n");
    EXPECT_EQ(run()["GetDatabaseFolder"], "");
}

TEST_F(Installation, ProductValueOfTheWrongTypeIsPassedOver) {
    TRegistry registry;
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("SOFTWARE\\tamsolve\\kolva"), true));
    // The machine's value would normally win, but as an integer it cannot serve as a folder, so
    // the search goes on to the user's value.
    registry.WriteInteger(QStringLiteral("_KolvaDataMap"), 7);
    setValue(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\tamsolve\\kolva"),
             QStringLiteral("_KolvaDataMap"), QStringLiteral("/user/data"));
    EXPECT_EQ(run()["GetDatabaseFolder"], "/user/data/");
}

TEST_F(Installation, DataSourcesCountOnlyWhenRegisteredMachineWide) {
    WriteFile(odbc() + QStringLiteral("/odbc.ini"), "[Kantoor]\nDriver=SQLite3\n");
    EXPECT_EQ(run(QStringLiteral("Kantoor"))["DataSourceExists"], "true");
    // Names of data sources are compared without regard to case.
    EXPECT_EQ(run(QStringLiteral("kantoor"))["DataSourceExists"], "true");
    EXPECT_EQ(run(QStringLiteral("Elders"))["DataSourceExists"], "false");
    // Registers a source for the current user only, which must not make it count as existing.
    setValue(HKEY_CURRENT_USER, QStringLiteral("\\SOFTWARE\\ODBC\\ODBC.INI\\Gebruiker"),
             QStringLiteral("DBQ"), QStringLiteral("/x.mdb"));
    EXPECT_EQ(run(QStringLiteral("Gebruiker"))["DataSourceExists"], "false");
}

} // namespace
