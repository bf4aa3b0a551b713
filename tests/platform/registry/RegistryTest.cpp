// TRegistry over the hive files: defaults, types, keys, refusals and damaged hives.

#include "platform/registry/Registry.h"

#include "platform/registry/RegistryBatch.h"
#include "platform/registry/RegistryFixture.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/StringList.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace kolva::test {
namespace {

// Exercises the registry emulation against hive files in a temporary folder: what a fresh profile
// answers, how typed values survive storage, how key paths are resolved, and which operations are
// refused. Most tests write through one TRegistry and read back through it or another, so the hive
// file is what links them. Later tests damage or protect that file, move its folder through
// environment variables, apply a batch across both hives, and read settings and shell folders
// built on the same registry. Failures are compared by their full Dutch message, so a change of
// wording breaks these tests.
const QString kVantu = QStringLiteral("\\SOFTWARE\\tamsolve\\Vantu");

QStringList Names(const TStringList& list) {
    return list.lines();
}

// Neither asking for a key nor opening it without the create flag may leave a hive file behind;
// the last two lines check that for both roots.
TEST_F(RegistryTest, FreshProfileReadsDefaultsAndCreatesNothing) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists(kVantu));
    EXPECT_FALSE(reg.OpenKeyReadOnly(kVantu));
    EXPECT_FALSE(reg.OpenKey(kVantu, false));
    EXPECT_EQ(reg.CurrentPath(), "");
    // No key open: nothing to read, and the typed integer reads fail.
    EXPECT_FALSE(reg.ValueExists("State"));
    EXPECT_EQ(reg.GetDataType("State"), rdUnknown);
    // A missing value has size -1, which keeps it apart from an empty binary value, whose size is
    // 0.
    EXPECT_EQ(reg.GetDataSize("State"), -1);
    EXPECT_EQ(reg.ReadString("Params"), "");
    EXPECT_EQ(RegistryError([&] { reg.ReadInteger("State"); }),
              "Kan de gegevens van 'State' niet lezen");
    EXPECT_FALSE(QFileInfo::exists(userHive()));
    EXPECT_FALSE(QFileInfo::exists(machineHive()));
}

TEST_F(RegistryTest, CreatesKeyAndKeepsTypedValues) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kVantu, true));
        EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\tamsolve\\Vantu");
        reg.WriteInteger("State", 1);
        reg.WriteString("Params", "/AUTO /INIT");
        reg.WriteString("Params", ""); // empty text stays a value
        reg.CloseKey();
        EXPECT_EQ(reg.CurrentPath(), "");
    }
    EXPECT_TRUE(QFileInfo::exists(userHive()));
    // A new object opened for reading has to get the values from the hive, not from anything the
    // writing object remembered.
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kVantu));
    EXPECT_EQ(reg.GetDataType("State"), rdInteger);
    EXPECT_EQ(reg.GetDataSize("State"), 4);
    EXPECT_EQ(reg.ReadInteger("State"), 1);
    // Booleans have no type of their own: the integer 1 written above reads as true.
    EXPECT_TRUE(reg.ReadBool("State"));
    EXPECT_TRUE(reg.ValueExists("Params"));
    EXPECT_EQ(reg.GetDataType("Params"), rdString);
    EXPECT_EQ(reg.ReadString("Params"), "");
}

TEST_F(RegistryTest, EveryValueTypeRoundTrips) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Types", true));
    reg.WriteExpandString("Expand", "%HOME%/x");
    reg.WriteInt64("Quad", -5);
    // Must come back signed, as -2 and not as 4294967294.
    reg.WriteInteger("Negative", -2);
    // The explicit length 3 is needed because the data starts with a zero byte; without it
    // QByteArray would stop there and hold nothing.
    reg.WriteBinaryData("Bytes", QByteArray("\x00\x01\xff", 3));
    reg.WriteBinaryData("Empty", QByteArray());
    reg.WriteMultiString("Lines", {"een", "twee"});
    reg.WriteBool("Flag", true);

    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("\\types"));
    EXPECT_EQ(again.GetDataType("Expand"), rdExpandString);
    EXPECT_EQ(again.ReadString("Expand"), "%HOME%/x");
    EXPECT_EQ(again.GetDataType("Quad"), rdInt64);
    EXPECT_EQ(again.ReadInt64("Quad"), -5);
    EXPECT_EQ(again.ReadInteger("Negative"), -2);
    EXPECT_EQ(again.ReadBinaryData("Bytes"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(again.GetDataSize("Empty"), 0);
    EXPECT_EQ(again.GetDataType("Lines"), rdMultiString);
    EXPECT_EQ(again.ReadMultiString("Lines"), QStringList({"een", "twee"}));
    // WriteBool stores an integer, so the flag compares equal to a DWORD of 1.
    EXPECT_EQ(again.ReadValue("Flag"), TRegValue::FromDword(1));
    TStringList names;
    again.GetValueNames(names); // in the order they were written
    EXPECT_EQ(Names(names),
              QStringList({"Expand", "Quad", "Negative", "Bytes", "Empty", "Lines", "Flag"}));
}

// Values are never converted on reading here: the text "1" is no integer, the integer 7 is no
// text, and a 32-bit integer is not widened to 64 bits. A wrong type and a missing value give
// different messages, which is why the table holds both.
TEST_F(RegistryTest, WrongTypeFailsNamingTheValue) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kVantu, true));
    reg.WriteString("State", "1");
    reg.WriteInteger("Params", 7);
    reg.WriteBinaryData("Blob", "ab");
    reg.WriteMultiString("Lines", {"a"});

    struct Case {
        const char* what;
        std::function<void()> read;
        QString message;
    };
    const std::vector<Case> cases = {
        {"text as integer", [&] { reg.ReadInteger("State"); },
         "Ongeldig gegevenstype voor 'State'"},
        {"text as boolean", [&] { reg.ReadBool("State"); }, "Ongeldig gegevenstype voor 'State'"},
        {"integer as text", [&] { reg.ReadString("Params"); },
         "Ongeldig gegevenstype voor 'Params'"},
        {"binary as text", [&] { reg.ReadString("Blob"); }, "Ongeldig gegevenstype voor 'Blob'"},
        {"list as integer", [&] { reg.ReadInteger("Lines"); },
         "Ongeldig gegevenstype voor 'Lines'"},
        {"integer as bytes", [&] { reg.ReadBinaryData("Params"); },
         "Ongeldig gegevenstype voor 'Params'"},
        {"integer as quad", [&] { reg.ReadInt64("Params"); },
         "Ongeldig gegevenstype voor 'Params'"},
        {"missing integer", [&] { reg.ReadInteger("Gone"); },
         "Kan de gegevens van 'Gone' niet lezen"},
        {"missing boolean", [&] { reg.ReadBool("Gone"); }, "Kan de gegevens van 'Gone' niet lezen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistryError(c.read), c.message) << c.what;
    // Catching the base class shows that ClassName() still reports the derived exception.
    try {
        reg.ReadInteger("State");
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "ERegistryException");
    }
    // Missing text and bytes read as empty, whereas a missing integer or boolean raises, as the
    // table above shows.
    EXPECT_EQ(reg.ReadString("Gone"), "");
    EXPECT_EQ(reg.ReadBinaryData("Gone"), QByteArray());
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepIt) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Proef\\TamSolve\\Kolva", true));
    reg.WriteString("UpdateServer", "http://a/");
    ASSERT_TRUE(reg.OpenKey("\\PROEF\\TAMSOLVE\\kolva", true)); // opens, creates nothing
    reg.WriteString("UPDATESERVER", "http://b/");
    EXPECT_EQ(reg.ReadString("updateserver"), "http://b/");

    TStringList names;
    reg.GetValueNames(names);
    // The second write replaced the data under the spelling of the first: one name is left, and it
    // is UpdateServer.
    EXPECT_EQ(Names(names), QStringList({"UpdateServer"}));
    ASSERT_TRUE(reg.OpenKey("\\proef", false));
    reg.GetKeyNames(names);
    // Reopening the key in capitals added no second subkey and did not rename the first.
    EXPECT_EQ(Names(names), QStringList({"TamSolve"}));
    EXPECT_TRUE(reg.KeyExists("\\pRoEf\\tAmSoLvE\\KOLVA"));
}

TEST_F(RegistryTest, LeadingBackslashCountsFromTheRootOtherwiseFromTheOpenKey) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\tamsolve\\kolva\\", true)); // trailing backslash
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\tamsolve\\kolva");
    ASSERT_TRUE(reg.OpenKey("Sub", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\tamsolve\\kolva\\Sub");
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\tamsolve\\kolva\\Sub"));
    // The path has no leading backslash, so it is looked up below the open key Sub and not at the
    // root.
    EXPECT_FALSE(reg.KeyExists("SOFTWARE")); // below Sub there is none
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE");
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE"); // a failed open leaves the open key
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\tamsolve")); // no key open: from the root

    // As the code sees them these are a\\b, \\a and a\\: an empty name between, before or after
    // separators is refused, while the single trailing backslash above is accepted.
    for (const char* bad : {"a\\\\b", "\\\\a", "a\\\\"})
        EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
    // A single key name may have 255 characters; at 256 the open fails even with the create flag.
    EXPECT_FALSE(reg.OpenKey(QString(256, 'k'), true));
    EXPECT_TRUE(reg.OpenKey(QString(255, 'k'), true));
}

// Inside one scope reads must follow each change made through the same object, including the
// moment when the hive first comes into being. A scope that answered from a snapshot taken at its
// start would fail on the second KeyExists.
TEST_F(RegistryTest, ReadScopeSeesItsOwnChangesAndEndsWithNoLockHeld) {
    TRegistry reg;
    {
        const TRegistry::ReadScope scope(reg);
        EXPECT_FALSE(reg.KeyExists(kVantu)); // no hive yet
        ASSERT_TRUE(reg.OpenKey(kVantu, true));
        EXPECT_TRUE(reg.KeyExists(kVantu));
        EXPECT_FALSE(reg.ValueExists("State"));
        reg.WriteInteger("State", 1);
        EXPECT_EQ(reg.ReadInteger("State"), 1);
        reg.WriteInteger("State", 2);
        EXPECT_EQ(reg.ReadInteger("State"), 2);
        reg.DeleteValue("State");
        EXPECT_FALSE(reg.ValueExists("State"));
    }
    // Another registry writes at once: the scope held the hive no longer than it lived.
    TRegistry other;
    ASSERT_TRUE(other.OpenKey(kVantu, false));
    other.WriteInteger("State", 3);
    // `reg` sees what the other object wrote after the scope ended, so it kept nothing from inside
    // it.
    EXPECT_EQ(reg.ReadInteger("State"), 3);
}

TEST_F(RegistryTest, RootsLiveInTheirOwnHives) {
    TRegistry machine;
    machine.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey("\\SOFTWARE\\tamsolve\\kolva", true));
    machine.WriteString("Where", "machine");
    EXPECT_TRUE(QFileInfo::exists(machineHive()));
    // Writing under the machine root creates that hive alone; the user's file does not appear as a
    // side effect.
    EXPECT_FALSE(QFileInfo::exists(userHive()));
    TRegistry user;
    EXPECT_FALSE(user.KeyExists("\\SOFTWARE\\tamsolve\\kolva"));
    machine.setRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(machine.CurrentPath(), ""); // a new root closes the key
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubtreeAndNothingElse) {
    TRegistry reg;
    // The neighbours are picked to catch sloppy matching. \A\B2 starts with the text \A\B without
    // lying below it, and ']' follows the backslash in ASCII, so \A] sorts directly after anything
    // that starts with \A\.
    for (const char* key : {"\\A\\B\\C", "\\A\\B2", "\\AB", "\\A]"}) {
        ASSERT_TRUE(reg.OpenKey(key, true)) << key;
        reg.WriteInteger("v", 1);
    }
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_TRUE(reg.DeleteKey("B"));
    // Deleting the key a second time returns false and does not raise; DeleteValue below behaves
    // the same way.
    EXPECT_FALSE(reg.DeleteKey("B"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    for (const char* key : {"\\A", "\\A\\B2", "\\AB", "\\A]"})
        EXPECT_TRUE(reg.KeyExists(key)) << key;
    ASSERT_TRUE(reg.OpenKey("\\A\\B2", false));
    EXPECT_TRUE(reg.ValueExists("v"));
    EXPECT_TRUE(reg.DeleteValue("V"));
    EXPECT_FALSE(reg.DeleteValue("v"));
    // The root itself cannot be deleted.
    EXPECT_FALSE(reg.DeleteKey("\\"));
}

TEST_F(RegistryTest, ReadOnlyAccessRefusesWrites) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kVantu, true));
        reg.WriteInteger("State", 1);
    }
    TRegistry reader(KEY_READ);
    ASSERT_TRUE(reader.OpenKey(kVantu, false));
    // A write without the right access raises, but a deletion reports its refusal by returning
    // false.
    EXPECT_EQ(RegistryError([&] { reader.WriteInteger("State", 2); }),
              "Kan de gegevens van 'State' niet schrijven");
    EXPECT_FALSE(reader.DeleteValue("State"));

    TRegistry reg;
    EXPECT_EQ(RegistryError([&] { reg.WriteString("Params", "x"); }), // no key open
              "Kan de gegevens van 'Params' niet schrijven");
    ASSERT_TRUE(reg.OpenKeyReadOnly(kVantu));
    // OpenKeyReadOnly lowers the access of the whole object, although this one was constructed
    // with the default access that lets others write.
    EXPECT_EQ(reg.Access(), unsigned(KEY_READ));
    EXPECT_EQ(RegistryError([&] { reg.WriteString("Params", "x"); }),
              "Kan de gegevens van 'Params' niet schrijven");
    EXPECT_EQ(reg.ReadInteger("State"), 1);
}

// A hive whose file has no write bit, or whose folder cannot take SQLite's journal, is
// read-only for every user, root included.
TEST_F(RegistryTest, ReadOnlyHiveReadsNormallyAndRefusesWrites) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kVantu, true));
        reg.WriteInteger("State", 1);
    }
    // The two rounds protect the hive file first and its folder second. ScopedMode puts the old
    // bits back at the end of a round, so the second starts from a writable hive.
    for (const QString& protectedPath : {userHive(), registry_.path()}) {
        SCOPED_TRACE(protectedPath.toStdString());
        const QByteArray before = ReadFile(userHive());
        // The folder keeps its execute bits, since without them the hive inside could not be
        // reached even for reading.
        ScopedMode readOnly(protectedPath, protectedPath == userHive() ? 0444 : 0555);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kVantu, true)); // an existing key opens
        EXPECT_EQ(reg.ReadInteger("State"), 1);
        EXPECT_EQ(RegistryError([&] { reg.WriteInteger("State", 2); }),
                  "Kan de gegevens van 'State' niet schrijven");
        EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\tamsolve\\New", true));
        EXPECT_FALSE(reg.DeleteKey(kVantu));
        EXPECT_EQ(RegistryError([&] { reg.CreateKey("\\Other"); }),
                  "Kan de sleutel \\Other niet maken");
        // Comparing the bytes shows that the refused operations did not touch the file at all,
        // which the error messages alone would not prove.
        EXPECT_EQ(ReadFile(userHive()), before);
    }
    // Shows that being read-only belonged to the file's mode at that time and is not remembered
    // once the mode is restored.
    TRegistry reg; // writable again
    ASSERT_TRUE(reg.OpenKey(kVantu, true));
    reg.WriteInteger("State", 2);
}

TEST_F(RegistryTest, DamagedHiveReadsAsEmptyAndRefusesWrites) {
    TRegistry reg;
    // `reg` keeps this key open while the file is replaced beneath it, so the checks in the loop
    // cover an object that was in use before the damage. `fresh` covers one that comes after it.
    ASSERT_TRUE(reg.OpenKey(kVantu, true)); // opened before the damage
    reg.WriteInteger("State", 1);

    // 300 repeats of 15 bytes make 4500 bytes, longer than SQLite's 100-byte file header, so the
    // content is wrong and not just too short.
    const QByteArray garbage = QByteArray("no hive at all\n").repeated(300);
    const QByteArray foreign = [] {
        // A real SQLite database of someone else's, which must not be taken over.
        QTemporaryDir dir;
        const QString path = dir.path() + "/other.db";
        {
            // Sends the helper registry to its own folder, so that this test's hive is not
            // touched. The enclosing block ends the override before the file is moved and read.
            ScopedEnv env("KOLVA_REGISTRY_DIR", dir.path().toLocal8Bit());
            TRegistry other;
            other.OpenKey("\\x", true);
        }
        QFile::rename(dir.path() + "/user.hive", path);
        QByteArray bytes = ReadFile(path);
        // SQLite keeps the application id in the four bytes at offset 68 of its header. The rest
        // of the database stays intact, so the id is what has to give it away.
        bytes.replace(68, 4, QByteArray("\0\0\0\0", 4)); // another application id
        return bytes;
    }();
    // The third kind is a file that has SQLite's opening text and nothing after it.
    for (const QByteArray& damage : {garbage, foreign, QByteArray("SQLite format 3\0", 16)}) {
        WriteFile(userHive(), damage);
        EXPECT_EQ(reg.ReadString("Params"), "");
        EXPECT_FALSE(reg.ValueExists("State"));
        EXPECT_EQ(RegistryError([&] { reg.ReadInteger("State"); }),
                  "Kan de gegevens van 'State' niet lezen");
        EXPECT_FALSE(reg.KeyExists(kVantu));
        EXPECT_EQ(RegistryError([&] { reg.WriteInteger("State", 2); }),
                  "Kan de gegevens van 'State' niet schrijven");
        TRegistry fresh;
        EXPECT_FALSE(fresh.OpenKey(kVantu, true));
        // Even an open with the create flag must leave the damaged bytes as they were, so that
        // whatever they are can still be recovered.
        EXPECT_EQ(ReadFile(userHive()), damage);
    }
}

TEST_F(RegistryTest, HiveFolderFollowsTheEnvironment) {
    QTemporaryDir other;
    {
        ScopedEnv env("KOLVA_REGISTRY_DIR", other.path().toLocal8Bit());
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Elsewhere", true));
    }
    EXPECT_TRUE(QFileInfo::exists(other.path() + "/user.hive"));
    // With the override gone, lookups go back to the fixture's folder, where this key was never
    // made.
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Elsewhere"));

    QTemporaryDir config;
    ScopedEnv noDir("KOLVA_REGISTRY_DIR", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ASSERT_TRUE(reg.OpenKey("\\Xdg", true));
    // The temporary folder started out empty, so the registry has to make kolva/registry itself.
    const QString hive = config.path() + "/kolva/registry/user.hive";
    EXPECT_TRUE(QFileInfo::exists(hive));
    struct stat st {};
    ASSERT_EQ(::stat(QFileInfo(hive).path().toLocal8Bit().constData(), &st), 0);
    // The mask 077 picks out the bits for group and others: a folder with mode 0700 passes, one
    // with 0750 does not.
    EXPECT_EQ(st.st_mode & 077, 0u); // the user's own
}

TEST_F(RegistryTest, BatchAppliesAllOrNothingAcrossHives) {
    TRegistryBatch batch;
    batch.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\tamsolve\\kolva");
    batch.WriteValue(HKEY_CURRENT_USER, "SOFTWARE\\tamsolve\\kolva", "A", TRegValue::FromDword(1));
    batch.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve\\kolva");
    batch.WriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve\\kolva", "B", TRegValue::FromDword(2));
    // The one step that cannot work, because no step before it creates SOFTWARE\Missing. It comes
    // last, and the steps before it in both hives must have no effect.
    batch.WriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "C", TRegValue::FromDword(3));
    EXPECT_EQ(RegistryError([&] { batch.Apply(); }),
              "Kan de gegevens van 'C' in HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing niet schrijven: "
              "de sleutel bestaat niet");
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\tamsolve"));
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\tamsolve"));

    TRegistryBatch good;
    good.CreateKey(HKEY_CURRENT_USER, "\\SOFTWARE\\x");
    // Names the key created one step earlier, in another case and without the leading backslash. A
    // batch step may rely on the result of an earlier one.
    good.WriteValue(HKEY_CURRENT_USER, "SOFTWARE\\X", "v", TRegValue::FromString("u"));
    good.WriteValue(HKEY_LOCAL_MACHINE, "", "v", TRegValue::FromString("m"));
    good.Apply();
    // A malformed name is refused as soon as the step is added, before Apply() is called.
    EXPECT_EQ(RegistryError([&] { good.CreateKey(HKEY_CURRENT_USER, "a\\\\b"); }),
              "Ongeldige sleutelnaam a\\\\b");
    // `reg` is still set to the machine root, which can hold values itself; "m" shows that the
    // user hive's v was not mixed up with it.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
    EXPECT_EQ(reg.ReadString("v"), "m");
}

TEST_F(RegistryTest, KolvaSettingsFallBackToTheirDefaults) {
    EXPECT_EQ(ReadKolvaSetting("UpdateServer", "http://default/"), "http://default/");
    TRegistry reg;
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tamsolve\\kolva", true));
    // The key now exists but the value does not, and the default still applies.
    EXPECT_EQ(ReadKolvaSetting("UpdateServer", "http://default/"), "http://default/");
    reg.WriteString("UpdateServer", "http://127.0.0.1:8080/");
    reg.WriteString("OdbcFallbackPassword", "");
    reg.WriteInteger("ComponentPublisher", 1);
    EXPECT_EQ(ReadKolvaSetting("updateserver", "http://default/"), "http://127.0.0.1:8080/");
    EXPECT_EQ(ReadKolvaSetting("OdbcFallbackPassword", "secret"), "");
    // The stored value is an integer. A setting of the wrong type falls back to its default and
    // does not raise, unlike ReadString on the same value.
    EXPECT_EQ(ReadKolvaSetting("ComponentPublisher", "tamsolve"), "tamsolve");
}

TEST_F(RegistryTest, ShellFoldersFollowTheEnvironmentFromQuestionToQuestion) {
    QTemporaryDir first, second, config;
    WriteFile(config.path() + "/user-dirs.dirs",
              "XDG_MUSIC_DIR=\"$HOME/Muziek\"\nXDG_VIDEOS_DIR=\"video\"\n");
    ScopedEnv home("HOME", first.path().toLocal8Bit());
    ScopedEnv noConfig("XDG_CONFIG_HOME", QByteArray());
    TRegistry reg;
    // The key stays open for the rest of the test while the variables change around it, so the
    // answers cannot be fixed at the time of opening.
    ASSERT_TRUE(reg.OpenKeyReadOnly(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
    EXPECT_EQ(reg.ReadString("My Music"), first.path()); // no entry: the home folder itself
    {
        ScopedEnv otherHome("HOME", second.path().toLocal8Bit());
        ScopedEnv withConfig("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // $HOME in the entry is replaced by the home folder in force at the time of the read, here
        // the second one.
        EXPECT_EQ(reg.ReadString("My Music"), second.path() + "/Muziek");
        EXPECT_EQ(reg.ReadString("My Video"), second.path()); // a relative entry counts for none
        EXPECT_EQ(reg.ReadString("AppData"), config.path());
    }
    EXPECT_EQ(reg.ReadString("My Music"), first.path());
    // Once the inner overrides end, AppData is .config below the home folder again.
    EXPECT_EQ(reg.ReadString("AppData"), first.path() + "/.config");
}

} // namespace
} // namespace kolva::test
