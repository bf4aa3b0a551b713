// kolva-reg as administrators run it: a real child process over a temporary registry.

#include "RegFile.h"
#include "platform/registry/RegistryFixture.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kolva::test {
namespace {

// The code stays -1 when the child did not start, finish in time or exit normally, so a check for
// 0 or 1 fails on it.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Runs the program to its end and gathers its exit code and both output streams. The child
// inherits the test's environment, which is how a variable set by ScopedEnv reaches it.
Result KolvaReg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KOLVA_REG_PROGRAM), args);
    Result r;
    // False also when the program could not be started at all. The QProcess destructor kills a
    // child that is still running when the wait ends.
    if (!p.waitForFinished(120000))
        return r;
    // After a crash exitCode() means nothing, so the exit status is looked at first.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QString kDone = QStringLiteral("De bewerking is voltooid.\n");
// Expected on standard error, whereas kDone is expected on standard output.
const QString kNotFound =
    QStringLiteral("FOUT: Kan de opgegeven registersleutel of -waarde niet vinden.\n");

// Every value under `key` and its subkeys, as "path|name" -> value.
std::map<QString, TRegValue> Snapshot(HKEY root, const QString& key) {
    // The path is put in lower case but the value name keeps its case, so "SOFTWARE" and
    // "Software" give equal snapshots while a change of case in a name shows up. The default value
    // has an empty name: "software\tamsolve\kolva|". A key without values leaves no entry, so
    // tests that care about such a key ask KeyExists as well.
    std::map<QString, TRegValue> values;
    TRegistry reg(KEY_READ);
    reg.setRootKey(root);
    // A key that cannot be opened counts as empty, which lets a test expect an empty map after a
    // delete.
    if (!reg.OpenKeyReadOnly("\\" + key))
        return values;
    // One list serves twice: the values must be read before GetKeyNames puts the subkey names in
    // it.
    TStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names.lines())
        values[key.toLower() + "|" + name] = *reg.ReadValue(name);
    reg.GetKeyNames(names);
    // merge() keeps the entry already present when two keys are equal, but each subkey has a path
    // of its own, so nothing is dropped.
    for (const QString& sub : names.lines())
        values.merge(Snapshot(root, key + "\\" + sub));
    return values;
}

// GoogleTest makes a new fixture object for each test, so keys and files of one test are not there
// in the next.
class KolvaRegTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return files_.path() + "/" + name; }
    TempRegistry registry_;
    QTemporaryDir files_;
};

// The steps build on each other: later queries and deletes expect exactly the values that the
// first adds left behind.
TEST_F(KolvaRegTest, AddQueryAndDelete) {
    const QString key = "HKLM\\SOFTWARE\\tamsolve\\kolva";
    // Without /t the value becomes a REG_SZ, as the query below shows.
    EXPECT_EQ(KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://127.0.0.1:8080/"}).out,
              kDone);
    // Commands, options and type names are taken in either case, options with "-" as well as "/",
    // and a dword in hexadecimal: 0x1F comes back as 0x1f.
    EXPECT_EQ(KolvaReg({"ADD", key, "-V", "Count", "/t", "reg_dword", "/d", "0x1F"}).code, 0);
    // The program receives the four characters a\0b, in which the written-out \0 parts the strings
    // "a" and "b". Query prints the list in the same notation.
    EXPECT_EQ(KolvaReg({"add", key, "/v", "Lines", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}).code, 0);
    // /ve stands for the default value, which query lists as "(Standaard)".
    EXPECT_EQ(KolvaReg({"add", key, "/ve", "/t", "REG_BINARY", "/d", "00ff"}).code, 0);
    // Without a value option just the key is made. The long root name works like HKLM.
    EXPECT_EQ(KolvaReg({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\\Sub"}).code, 0);

    Result r = KolvaReg({"query", key});
    EXPECT_EQ(r.code, 0);
    // The whole text is compared: values come in the order they were added, not sorted, and a
    // subkey is named below them after a blank line without its own contents.
    EXPECT_EQ(r.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\n"
                     "    UpdateServer    REG_SZ    http://127.0.0.1:8080/\n"
                     "    Count    REG_DWORD    0x1f\n"
                     "    Lines    REG_MULTI_SZ    a\\0b\n"
                     "    (Standaard)    REG_BINARY    00FF\n"
                     "\n"
                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\\Sub\n");
    // The name is found whatever its case and printed as typed in the query, not as stored. With
    // /v the subkey is not listed.
    r = KolvaReg({"query", key, "/v", "updateserver"});
    EXPECT_EQ(r.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\n"
                     "    updateserver    REG_SZ    http://127.0.0.1:8080/\n\n");

    // An existing value is replaced only with /f; without it the add fails.
    r = KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://other/"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("FOUT: De waarde bestaat al")) << r.err.toStdString();
    EXPECT_EQ(KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://other/", "/f"}).code, 0);
    EXPECT_EQ(KolvaReg({"query", key, "/v", "UpdateServer"}).out.count("http://other/"), 1);
    // Among the refused inputs, 4294967296 is 2^32, one more than a dword holds, and "0" is half a
    // byte of hexadecimal. The others are a type or root that add does not take, /v without a
    // name, an option of another command, an unknown command or option, and no arguments at all.
    for (const QStringList& bad :
         {QStringList{"add", key, "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
          {"add", key, "/v", "N", "/t", "REG_BINARY", "/d", "0"},
          {"add", key, "/v", "N", "/t", "REG_LINK"},
          {"add", "HKCR\\x"},
          {"add", key, "/v"},
          {"query", key, "/d", "x"},
          {"frobnicate"},
          {"query", key, "/z"},
          {}}) {
        r = KolvaReg(bad);
        EXPECT_EQ(r.code, 1) << bad.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }

    r = KolvaReg({"delete", key, "/v", "Count"});
    EXPECT_EQ(r.code, 1); // without /f nothing is deleted
    EXPECT_EQ(KolvaReg({"delete", key, "/v", "Count", "/f"}).out, kDone);
    r = KolvaReg({"query", key, "/v", "Count"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, kNotFound);
    // Deleting the parent takes the subkeys along: the key below it is then not found, either by
    // query or by a second delete.
    EXPECT_EQ(KolvaReg({"delete", "HKLM\\SOFTWARE\\tamsolve", "/f"}).code, 0);
    EXPECT_EQ(KolvaReg({"query", key}).err, kNotFound);
    EXPECT_EQ(KolvaReg({"delete", key, "/f"}).err, kNotFound);
}

TEST_F(KolvaRegTest, ExportAndImportRoundTrip) {
    // Values that are hard to carry through text: the default value (empty name), quotes and
    // backslashes in a name, a line break within a string, an empty value of type REG_NONE, a
    // dword of two bytes instead of four, and a string whose bytes 61 00 are a UTF-16 "a" without
    // a closing null. Type and bytes must both survive.
    const std::vector<std::pair<QString, TRegValue>> values = {
        {"", TRegValue::FromString("standaard")},
        {"Tekst \"met\" \\tekens", TRegValue::FromString("Zoë € C:\\Data\\")},
        {"Leeg", TRegValue::FromString("")},
        {"Regels", TRegValue::FromString("een\r\ntwee")},
        {"Dword", TRegValue::FromDword(0xDEADBEEF)},
        {"Qword", TRegValue::FromQword(0x0102030405060708ull)},
        {"Expand", TRegValue::FromString("%HOME%/kolva", REG_EXPAND_SZ)},
        {"Multi", TRegValue::FromMultiString({"een", "twee", "drie"})},
        {"Bytes", TRegValue::FromBinary(QByteArray(100, '\x5a'))},
        {"Geen", TRegValue::FromBinary("", REG_NONE)},
        {"Kort", TRegValue{REG_DWORD, "\x01\x02"}},
        {"Zonder nul", TRegValue{REG_SZ, QByteArray("a\0", 2)}},
    };
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve\\Kolva", true));
    for (const auto& [name, value] : values)
        reg.WriteValue(name, value);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve\\Kolva\\Sub\\Diep", true));
    reg.WriteInteger("State", 2);
    // This key stays without values, so the snapshots cannot show it; KeyExists checks for it
    // after the import.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve\\Leeg", true));
    const auto before = Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve");
    // The twelve values above plus State make thirteen. Without this check two equally incomplete
    // snapshots could still compare equal.
    ASSERT_EQ(before.size(), values.size() + 1);

    ASSERT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg")}).out, kDone);
    const QByteArray exported = ReadFile(file("a.reg"));
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_TRUE(exported.startsWith("\xFF\xFEW\0i\0n\0"));
    // An existing file is not overwritten without /y.
    EXPECT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg")}).code, 1);

    // The tree has to be gone before the import, or values left standing would hide what the
    // import failed to restore.
    ASSERT_EQ(KolvaReg({"delete", "HKLM\\SOFTWARE\\tamsolve", "/f"}).code, 0);
    EXPECT_TRUE(Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve").empty());
    Result r = KolvaReg({"import", file("a.reg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve"), before);
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\tamsolve\\Leeg"));

    ASSERT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg"), "/y"}).code, 0);
    // Exporting the imported tree gives the same bytes, so the order of keys and values survives
    // too.
    EXPECT_EQ(ReadFile(file("a.reg")), exported);
}

TEST_F(KolvaRegTest, MalformedFileIsRefusedWithItsLineAndNothingImported) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Bestaand", true));
        reg.WriteString("Waarde", "oud");
    }
    const auto before = Snapshot(HKEY_CURRENT_USER, "SOFTWARE");
    // The mistake is on the sixth line, counting the header and the blank line. Before it come the
    // deletion of an existing key and a good value, so a file applied line by line would leave
    // traces of both.
    WriteFile(file("bad.reg"), "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "[-HKEY_CURRENT_USER\\SOFTWARE\\Bestaand]\r\n"
                               "[HKEY_CURRENT_USER\\SOFTWARE\\Nieuw]\r\n"
                               "\"Goed\"=\"ja\"\r\n"
                               "\"Fout\"=dword:xyz\r\n"
                               "\"Later\"=\"ook\"\r\n");
    const Result r = KolvaReg({"import", file("bad.reg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "FOUT: " + file("bad.reg") +
                         ", regel 6: ongeldige dword-waarde. Er is niets geïmporteerd.\n");
    EXPECT_EQ(Snapshot(HKEY_CURRENT_USER, "SOFTWARE"), before);
    // Asked separately, since a new key without values would not appear in the snapshot.
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\Nieuw"));
}

TEST_F(KolvaRegTest, RefusedChangeImportsNothing) {
    QTemporaryDir odbc;
    WriteFile(odbc.path() + "/odbc.ini", "[kantoorDatabase]\nDBQ=/srv/kantoor.mdb\n");
    // unixODBC looks for the system odbc.ini in the folder that ODBCSYSINI names; the child
    // inherits the variable and shows that file under ODBC.INI.
    ScopedEnv sysIni("ODBCSYSINI", odbc.path().toLocal8Bit());
    // This file is well formed, so the refusal comes from the DBQ change itself. "Eerst" stands
    // before it and must not remain either.
    WriteFile(file("odbc.reg"), "Windows Registry Editor Version 5.00\n"
                                "[HKEY_CURRENT_USER\\SOFTWARE\\tamsolve]\n"
                                "\"Eerst\"=\"ja\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase]\n"
                                "\"DBQ\"=\"/elders.mdb\"\n");
    Result r = KolvaReg({"import", file("odbc.reg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Kan de gegevens van 'DBQ' in HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                               "ODBC\\ODBC.INI\\kantoorDatabase"))
        << r.err.toStdString();
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\tamsolve"));

    // The data source still has the path from odbc.ini.
    r = KolvaReg({"query", "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase", "/v", "DBQ"});
    EXPECT_TRUE(r.out.contains("    DBQ    REG_SZ    /srv/kantoor.mdb\n")) << r.out.toStdString();
}

TEST_F(KolvaRegTest, ImportsUtf8Files) {
    WriteFile(file("utf8.reg"), "Windows Registry Editor Version 5.00\n\n"
                                "[HKLM\\SOFTWARE\\tamsolve\\kolva]\n"
                                "\"ComponentPublisher\"=\"tamsolve B.V. — Zoë\"\n");
    ASSERT_EQ(KolvaReg({"import", file("utf8.reg")}).code, 0);
    // Read back through TRegistry, so that the check does not depend on how query prints the
    // characters.
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\tamsolve\\kolva"));
    EXPECT_EQ(reg.ReadString("ComponentPublisher"), "tamsolve B.V. — Zoë");
}

TEST_F(KolvaRegTest, HelpOfTheProgramAndOfEachCommand) {
    const QStringList synopses = {"kolva-reg query  SLEUTEL", "kolva-reg add    SLEUTEL",
                                  "kolva-reg delete SLEUTEL", "kolva-reg import BESTAND.reg",
                                  "kolva-reg export SLEUTEL BESTAND.reg"};
    struct Case {
        QStringList args;
        QStringList shown; // the synopses the help holds
        QString detail;    // and a text of the command's own
    };
    // A help switch is honoured after a key as well: the delete case gets help and exit code 0,
    // not a complaint about the missing /f.
    const std::vector<Case> cases = {
        {{"--help"}, synopses, "OPDRACHT /?"},
        {{"/?"}, synopses, "OPDRACHT /?"},
        {{"query", "/?"}, {synopses[0]}, "/s        ook alle subsleutels"},
        {{"ADD", "-?"}, {synopses[1]}, "/t TYPE"},
        {{"delete", "HKCU\\x", "/?"}, {synopses[2]}, "/va"},
        {{"import", "--help"}, {synopses[3]}, "REGEDIT4"},
        {{"export", "/?"}, {synopses[4]}, "/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = KolvaReg(c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.startsWith("Gebruik:")) << r.out.toStdString();
        // Checked both ways: a synopsis must appear when the case lists it and must be absent when
        // it does not.
        for (const QString& synopsis : synopses)
            EXPECT_EQ(r.out.contains(synopsis), c.shown.contains(synopsis))
                << synopsis.toStdString();
        EXPECT_TRUE(r.out.contains(c.detail)) << r.out.toStdString();
    }
}

TEST_F(KolvaRegTest, UnknownOptionsAreNamed) {
    struct Case {
        QStringList args;
        QString message;
    };
    // The option is repeated as typed, with its own sign and case, and the hint names the command
    // in use.
    const std::vector<Case> cases = {
        {{"query", "HKCU\\Software", "/z"},
         "FOUT: Ongeldige syntaxis: onbekende optie /z. Typ \"kolva-reg query /?\" voor hulp.\n"},
        {{"import", "-Q", "a.reg"},
         "FOUT: Ongeldige syntaxis: onbekende optie -Q. Typ \"kolva-reg import /?\" voor hulp.\n"},
        // An option of another command is as unknown here.
        {{"delete", "HKCU\\x", "/f", "/y"},
         "FOUT: Ongeldige syntaxis: onbekende optie /y. Typ \"kolva-reg delete /?\" voor hulp.\n"},
        {{"query"},
         "FOUT: Ongeldige syntaxis: verkeerd aantal argumenten. Typ \"kolva-reg query /?\" voor "
         "hulp.\n"},
    };
    for (const Case& c : cases) {
        const Result r = KolvaReg(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(KolvaRegTest, ImportsRegedit4Files) {
    // Code page 1252 throughout, also where the bytes would read as UTF-8 ("\xC3\xAB").
    WriteFile(file("oud.reg"), "REGEDIT4\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\tamsolve\\kolva]\r\n"
                               "\"Afdeling\"=\"Financi\xEBle zaken\"\r\n"
                               "\"Bytes \xC3\xAB\"=\"\xC3\xAB\"\r\n"
                               "@=dword:0000002a\r\n"
                               "\"Pad\"=hex(2):25,48,4f,4d,45,25,5c,e9,00\r\n"
                               "\"Regels\"=hex(7):e9,00,62,00,00\r\n"
                               "\"Blob\"=hex:00,01,\\\r\n"
                               "  fe,ff\r\n");
    const Result r = KolvaReg({"import", file("oud.reg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole map is compared, so an extra value fails the test as well. "Blob" needs its length
    // given, because its first byte is null.
    EXPECT_EQ(
        Snapshot(HKEY_CURRENT_USER, "Software\\tamsolve"),
        (std::map<QString, TRegValue>{
            {"software\\tamsolve\\kolva|Afdeling", TRegValue::FromString("Financiële zaken")},
            {"software\\tamsolve\\kolva|Bytes Ã«", TRegValue::FromString("Ã«")},
            {"software\\tamsolve\\kolva|", TRegValue::FromDword(42)},
            {"software\\tamsolve\\kolva|Pad", TRegValue::FromString("%HOME%\\é", REG_EXPAND_SZ)},
            {"software\\tamsolve\\kolva|Regels", TRegValue::FromMultiString({"é", "b"})},
            {"software\\tamsolve\\kolva|Blob",
             TRegValue::FromBinary(QByteArray("\x00\x01\xfe\xff", 4))},
        }));
}

// What export writes, import takes back: the read-only views (the ODBC data sources, the shell
// folders) stay out of the file, with a note.
TEST_F(KolvaRegTest, ExportOfATreeWithAReadOnlyViewReadsBack) {
    QTemporaryDir odbc;
    WriteFile(odbc.path() + "/odbc.ini", "[kantoorDatabase]\nDBQ=/srv/kantoor.mdb\n");
    ScopedEnv sysIni("ODBCSYSINI", odbc.path().toLocal8Bit());
    struct Case {
        HKEY root;
        QString key;
        QString view;
    };
    // Each root has its own view, and the exported key lies above it, so the export meets the view
    // on its way down.
    const std::vector<Case> cases = {
        {HKEY_CURRENT_USER, "Software",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
         "Folders"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const QString full = RootKeyName(c.root) + "\\" + c.key;
        TRegistry reg;
        reg.setRootKey(c.root);
        ASSERT_TRUE(reg.OpenKey("\\" + c.key + "\\tamsolve\\kolva", true));
        reg.WriteString("Naam", "Zoë");
        // Taken of the test's own key alone, since that is the part deleted and imported again.
        const auto before = Snapshot(c.root, c.key + "\\tamsolve");

        // /y because the second case writes to the same file name.
        Result r = KolvaReg({"export", full, file("alles.reg"), "/y"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // A skipped view is a note on standard error and not a failure: the exit code above is 0.
        EXPECT_EQ(r.err, "Overgeslagen: " + c.view + " is een alleen-lezen weergave.\n");
        ASSERT_EQ(KolvaReg({"delete", full + "\\tamsolve", "/f"}).code, 0);
        r = KolvaReg({"import", file("alles.reg")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(Snapshot(c.root, c.key + "\\tamsolve"), before);

        // When the view itself is asked for, the export fails and leaves no file behind.
        r = KolvaReg({"export", c.view, file("weergave.reg")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("alleen-lezen weergave")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(file("weergave.reg")));
    }
}

// After a write stopped halfway, a query by someone who may not write the hive fails, saying
// so; the same query by someone who may puts the hive right and answers.
TEST_F(KolvaRegTest, AnInterruptedImportIsPutRightByAQueryOfWhoMayWriteTheHive) {
    const QString key = "HKLM\\SOFTWARE\\tamsolve\\kolva";
    ASSERT_EQ(KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://server.example/"}).code, 0);
    const QString hive = registry_.path() + "/machine.hive";
    // A fatal failure inside a helper returns from that helper alone; this macro makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(InterruptWrite(hive));
    Result r;
    {
        // With mode 0555 the folder can be read and entered, but no file in it can be made,
        // renamed or removed. The block ends before the second query, so the folder is writable
        // again by then.
        ScopedMode readOnly(registry_.path(), 0555);
        r = KolvaReg({"query", key, "/v", "UpdateServer"});
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.startsWith("FOUT: De instellingen in " + hive +
                                 " kunnen nu niet gelezen worden: een onderbroken schrijfactie"))
        << r.err.toStdString();
    // The message offers the same query under sudo, for a user who may write the hive.
    EXPECT_TRUE(r.err.contains("'sudo kolva-reg query HKLM\\SOFTWARE\\tamsolve\\kolva'"));

    // The same command, now with write access, must return the value that was added before the
    // interruption.
    r = KolvaReg({"query", key, "/v", "UpdateServer"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("UpdateServer    REG_SZ    http://server.example/"));
}

} // namespace
} // namespace kolva::test
