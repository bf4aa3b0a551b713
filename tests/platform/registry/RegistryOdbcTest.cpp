// HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI as a read-only view of unixODBC's odbc.ini.

#include "platform/registry/RegistryBatch.h"
#include "platform/registry/RegistryFixture.h"
#include "platform/rtl/StringList.h"

namespace kolva::test {
namespace {

// Checks that the data sources in an odbc.ini file show up as registry keys under the machine
// root, can be read like other keys and cannot be changed. The fixture writes a sample file and
// points ODBCSYSINI at its folder, and the tests then ask TRegistry and TRegistryBatch about it.
// Further tests move the variable while a registry object is alive, and look at the real keys
// above the view, which do accept values.
const QString kOdbcIni = QStringLiteral("\\SOFTWARE\\ODBC\\ODBC.INI");

class RegistryOdbcTest : public RegistryTest {
protected:
    // The sample mixes comments, a blank line, padded names, a value that itself holds an equals
    // sign and a repeated name, so one file exercises the parsing rules the tests below rely on.
    RegistryOdbcTest() : sysIni_("ODBCSYSINI", odbc_.path().toLocal8Bit()) {
        WriteFile(odbc_.path() + "/odbc.ini", "# system data sources\n"
                                              "[kantoorDatabase]\n"
                                              "Description = Kantoor\n"
                                              "Driver      = SQLite3\n"
                                              "DBQ=/srv/kantoor/kantoor.mdb\n"
                                              "; a comment\n"
                                              "Options = a=b\n"
                                              "\n"
                                              "  [ T_kantoorDatabase ]  \n"
                                              "Driver=SQLite3\n"
                                              "Database = /srv/t/kantoor.db\n"
                                              "Database = /ignored\n");
    }

    // Must stay declared before sysIni_: members are initialized in declaration order, and sysIni_
    // takes its value from this folder's path.
    QTemporaryDir odbc_;
    ScopedEnv sysIni_;
};

// Leaves `reg` open on `key` with read access, so a caller that wants to write must reopen a key
// first. A key that does not open gives an empty list.
TStringList KeyNames(TRegistry& reg, const QString& key) {
    TStringList names;
    if (reg.OpenKeyReadOnly(key))
        reg.GetKeyNames(names);
    return names;
}

TEST_F(RegistryOdbcTest, DataSourcesAreKeysWithTextValues) {
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    // Sections come in file order with the padding around the name removed; the list of data
    // sources follows as a key of its own.
    EXPECT_EQ(KeyNames(reg, kOdbcIni).lines(),
              QStringList({"kantoorDatabase", "T_kantoorDatabase", "ODBC Data Sources"}));

    // The section is written kantoorDatabase in the file; key and value lookups on the view ignore
    // case, as they do on a hive.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kOdbcIni + "\\KANTOORDATABASE"));
    EXPECT_EQ(reg.GetDataType("DBQ"), rdString);
    EXPECT_EQ(reg.ReadString("dbq"), "/srv/kantoor/kantoor.mdb");
    EXPECT_EQ(reg.ReadString("Options"), "a=b");
    TStringList values;
    reg.GetValueNames(values);
    EXPECT_EQ(values.lines(), QStringList({"Description", "Driver", "DBQ", "Options"}));
    // Everything in the view is text, so an integer read fails on the type even though the value
    // exists.
    EXPECT_EQ(RegistryError([&] { reg.ReadInteger("DBQ"); }), "Ongeldig gegevenstype voor 'DBQ'");

    ASSERT_TRUE(reg.OpenKeyReadOnly(kOdbcIni + "\\T_kantoorDatabase"));
    EXPECT_EQ(reg.ReadString("Database"), "/srv/t/kantoor.db"); // the first one counts
    EXPECT_FALSE(reg.ValueExists("DBQ"));

    ASSERT_TRUE(reg.OpenKeyReadOnly(kOdbcIni + "\\ODBC Data Sources"));
    EXPECT_EQ(reg.ReadString("kantoorDatabase"), "SQLite3");

    EXPECT_FALSE(reg.KeyExists(kOdbcIni + "\\Missing"));
    reg.setRootKey(HKEY_CURRENT_USER); // only machine-wide data sources
    EXPECT_FALSE(reg.KeyExists(kOdbcIni + "\\kantoorDatabase"));
}

// One TRegistry object lives through all the changes, so the view has to look at the variable
// again for each question instead of keeping what it first read.
TEST_F(RegistryOdbcTest, FollowsOdbcSysIniAsItChanges) {
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists(kOdbcIni + "\\kantoorDatabase"));
    QTemporaryDir other;
    WriteFile(other.path() + "/odbc.ini", "[Ander]\nDBQ=/x.mdb\n");
    {
        ScopedEnv env("ODBCSYSINI", other.path().toLocal8Bit());
        EXPECT_FALSE(reg.KeyExists(kOdbcIni + "\\kantoorDatabase"));
        EXPECT_TRUE(reg.KeyExists(kOdbcIni + "\\Ander"));
    }
    {
        ScopedEnv env("ODBCSYSINI", (other.path() + "/none").toLocal8Bit());
        EXPECT_TRUE(reg.KeyExists(kOdbcIni)); // no odbc.ini: no data sources
        EXPECT_EQ(KeyNames(reg, kOdbcIni).lines(), QStringList({"ODBC Data Sources"}));
    }
}

TEST_F(RegistryOdbcTest, ViewRefusesWrites) {
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    // Asking to create a key that the view already has simply opens it; the refusals come from the
    // write and the deletions below.
    ASSERT_TRUE(reg.OpenKey(kOdbcIni + "\\kantoorDatabase", true));
    EXPECT_EQ(RegistryError([&] { reg.WriteString("DBQ", "/elders.mdb"); }),
              "Kan de gegevens van 'DBQ' niet schrijven");
    EXPECT_FALSE(reg.DeleteValue("DBQ"));
    EXPECT_EQ(reg.ReadString("DBQ"), "/srv/kantoor/kantoor.mdb");
    EXPECT_FALSE(reg.OpenKey(kOdbcIni + "\\Nieuw", true));
    EXPECT_FALSE(reg.DeleteKey(kOdbcIni + "\\kantoorDatabase"));
    EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE")); // it holds the view

    TRegistryBatch batch;
    // This step could succeed by itself. It is queued first to show that the refused write after
    // it takes the new key down too.
    batch.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve");
    batch.WriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase", "DBQ",
                     TRegValue::FromString("x"));
    EXPECT_EQ(RegistryError([&] { batch.Apply(); }),
              "Kan de gegevens van 'DBQ' in "
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase niet schrijven: "
              "de sleutel hoort bij een alleen-lezen weergave");
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\tamsolve"));
}

TEST_F(RegistryOdbcTest, KeysAboveTheViewExistAndHoldHiveValues) {
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\ODBC"));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\odbc", false));
    reg.WriteString("Note", "in the hive");
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve", true));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Alpha", true));
    // tamsolve was created before Alpha, yet the list is alphabetical, with the view's ODBC key
    // sorted in among those from the hive.
    EXPECT_EQ(KeyNames(reg, "\\SOFTWARE").lines(), QStringList({"Alpha", "ODBC", "tamsolve"}));
    EXPECT_EQ(KeyNames(reg, "\\SOFTWARE\\ODBC").lines(), QStringList({"ODBC.INI"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\ODBC"));
    EXPECT_EQ(reg.ReadString("Note"), "in the hive");
}

} // namespace
} // namespace kolva::test
