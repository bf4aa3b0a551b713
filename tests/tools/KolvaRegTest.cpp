// kolva-reg as administrators run it: a real child process over a temporary registry.

#include "RegFile.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kolva::test {
namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result KolvaReg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KOLVA_REG_PROGRAM), args);
    Result r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QString kDone = QStringLiteral("De bewerking is voltooid.\n");
const QString kNotFound =
    QStringLiteral("FOUT: Kan de opgegeven registersleutel of -waarde niet vinden.\n");

// Every value under `key` and its subkeys, as "path|name" -> value.
std::map<QString, TRegValue> Snapshot(HKEY root, const QString& key) {
    std::map<QString, TRegValue> values;
    TRegistry reg(KEY_READ);
    reg.setRootKey(root);
    if (!reg.OpenKeyReadOnly("\\" + key))
        return values;
    TStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names.lines())
        values[key.toLower() + "|" + name] = *reg.ReadValue(name);
    reg.GetKeyNames(names);
    for (const QString& sub : names.lines())
        values.merge(Snapshot(root, key + "\\" + sub));
    return values;
}

class KolvaRegTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return files_.path() + "/" + name; }
    TempRegistry registry_;
    QTemporaryDir files_;
};

TEST_F(KolvaRegTest, AddQueryAndDelete) {
    const QString key = "HKLM\\SOFTWARE\\tamsolve\\kolva";
    EXPECT_EQ(KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://127.0.0.1:8080/"}).out,
              kDone);
    EXPECT_EQ(KolvaReg({"ADD", key, "-V", "Count", "/t", "reg_dword", "/d", "0x1F"}).code, 0);
    EXPECT_EQ(KolvaReg({"add", key, "/v", "Lines", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}).code, 0);
    EXPECT_EQ(KolvaReg({"add", key, "/ve", "/t", "REG_BINARY", "/d", "00ff"}).code, 0);
    EXPECT_EQ(KolvaReg({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\\Sub"}).code, 0);

    Result r = KolvaReg({"query", key});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\n"
                     "    UpdateServer    REG_SZ    http://127.0.0.1:8080/\n"
                     "    Count    REG_DWORD    0x1f\n"
                     "    Lines    REG_MULTI_SZ    a\\0b\n"
                     "    (Standaard)    REG_BINARY    00FF\n"
                     "\n"
                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\\Sub\n");
    r = KolvaReg({"query", key, "/v", "updateserver"});
    EXPECT_EQ(r.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva\n"
                     "    updateserver    REG_SZ    http://127.0.0.1:8080/\n\n");

    r = KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://other/"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("FOUT: De waarde bestaat al")) << r.err.toStdString();
    EXPECT_EQ(KolvaReg({"add", key, "/v", "UpdateServer", "/d", "http://other/", "/f"}).code, 0);
    EXPECT_EQ(KolvaReg({"query", key, "/v", "UpdateServer"}).out.count("http://other/"), 1);
    for (const QStringList& bad :
         {QStringList{"add", key, "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"},
          {"add", key, "/v", "N", "/t", "REG_BINARY", "/d", "0"},
          {"add", key, "/v", "N", "/t", "REG_LINK"},
          {"add", "HKCR\\x"},
          {"add", key, "/v"},
          {"query", key, "/d", "x"},
          {"frobnicate"},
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
    EXPECT_EQ(KolvaReg({"delete", "HKLM\\SOFTWARE\\tamsolve", "/f"}).code, 0);
    EXPECT_EQ(KolvaReg({"query", key}).err, kNotFound);
    EXPECT_EQ(KolvaReg({"delete", key, "/f"}).err, kNotFound);
}

TEST_F(KolvaRegTest, ExportAndImportRoundTrip) {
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
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve\\Leeg", true));
    const auto before = Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve");
    ASSERT_EQ(before.size(), values.size() + 1);

    ASSERT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg")}).out, kDone);
    const QByteArray exported = ReadFile(file("a.reg"));
    EXPECT_TRUE(exported.startsWith("\xFF\xFEW\0i\0n\0"));
    EXPECT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg")}).code, 1);

    ASSERT_EQ(KolvaReg({"delete", "HKLM\\SOFTWARE\\tamsolve", "/f"}).code, 0);
    EXPECT_TRUE(Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve").empty());
    Result r = KolvaReg({"import", file("a.reg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Snapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve"), before);
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\tamsolve\\Leeg"));

    ASSERT_EQ(KolvaReg({"export", "HKLM\\SOFTWARE\\tamsolve", file("a.reg"), "/y"}).code, 0);
    EXPECT_EQ(ReadFile(file("a.reg")), exported);
}

TEST_F(KolvaRegTest, MalformedFileIsRefusedWithItsLineAndNothingImported) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Bestaand", true));
        reg.WriteString("Waarde", "oud");
    }
    const auto before = Snapshot(HKEY_CURRENT_USER, "SOFTWARE");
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
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\Nieuw"));
}

TEST_F(KolvaRegTest, RefusedChangeImportsNothing) {
    QTemporaryDir odbc;
    WriteFile(odbc.path() + "/odbc.ini", "[kantoorDatabase]\nDBQ=/srv/kantoor.mdb\n");
    ScopedEnv sysIni("ODBCSYSINI", odbc.path().toLocal8Bit());
    WriteFile(file("odbc.reg"), "Windows Registry Editor Version 5.00\n"
                                "[HKEY_CURRENT_USER\\SOFTWARE\\tamsolve]\n"
                                "\"Eerst\"=\"ja\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase]\n"
                                "\"DBQ\"=\"/elders.mdb\"\n");
    Result r = KolvaReg({"import", file("odbc.reg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Failed to set data for 'DBQ' in HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                               "ODBC\\ODBC.INI\\kantoorDatabase"))
        << r.err.toStdString();
    EXPECT_FALSE(TRegistry().KeyExists("\\SOFTWARE\\tamsolve"));

    r = KolvaReg({"query", "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\kantoorDatabase", "/v", "DBQ"});
    EXPECT_TRUE(r.out.contains("    DBQ    REG_SZ    /srv/kantoor.mdb\n")) << r.out.toStdString();
}

TEST_F(KolvaRegTest, ImportsUtf8Files) {
    WriteFile(file("utf8.reg"), "Windows Registry Editor Version 5.00\n\n"
                                "[HKLM\\SOFTWARE\\tamsolve\\kolva]\n"
                                "\"ComponentPublisher\"=\"tamsolve B.V. — Zoë\"\n");
    ASSERT_EQ(KolvaReg({"import", file("utf8.reg")}).code, 0);
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\tamsolve\\kolva"));
    EXPECT_EQ(reg.ReadString("ComponentPublisher"), "tamsolve B.V. — Zoë");
}

} // namespace
} // namespace kolva::test
