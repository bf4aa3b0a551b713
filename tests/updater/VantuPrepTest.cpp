/*
 * Checks the accessor that VantuSettings() returns against the registry of the test fixture. Most
 * calls go through a new accessor, so what is read back has come from the registry and not from an
 * object's memory. Stored and Store reach the same key through a TRegistry of their own, which
 * shows the exact type and data and would expose a getter and setter that agree on a wrong form.
 * The last two tests take away write access to the hive file and tell a key that is missing from
 * one that exists.
 */
#include "platform/registry/RegistryFixture.h"
#include "updater/u_VantuPrep.h"

#include <QFile>

namespace {

using kolva::test::RegistryError;
using kolva::test::RegistryTest;
using kolva::test::ScopedMode;

const QString kVantu = QStringLiteral("\\SOFTWARE\\tamsolve\\Vantu");

// The value as stored, read with an accessor of its own.
std::optional<TRegValue> Stored(const QString& name) {
    // A missing key and a missing value both give nullopt, so comparing the result with a
    // TRegValue fails in either case.
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(kVantu))
        return std::nullopt;
    return reg.ReadValue(name);
}

void Store(const QString& name, const TRegValue& value) {
    TRegistry reg;
    // The key must be created when absent, because the wrong-type test deletes it before each
    // case. A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(reg.OpenKey(kVantu, true));
    reg.WriteValue(name, value);
}

bool VantuKeyExists() {
    return TRegistry(KEY_READ).KeyExists(kVantu);
}

using VantuSettingsTest = RegistryTest;

TEST_F(VantuSettingsTest, AFreshProfileReadsTheDefaultsWithoutCreatingTheKey) {
    EXPECT_EQ(VantuSettings()->StartFlag(), stNoFlag);
    EXPECT_EQ(VantuSettings()->Params(), QString());
    // Checked after both getters, since it is their reading that must not leave a key behind.
    EXPECT_FALSE(VantuKeyExists());

    // A key without the values reads the same.
    TRegistry().CreateKey(kVantu);
    EXPECT_EQ(VantuSettings()->StartFlag(), stNoFlag);
    EXPECT_EQ(VantuSettings()->Params(), QString());
}

TEST_F(VantuSettingsTest, SettingTheFlagCreatesTheKeyWithADword) {
    VantuSettings()->setStartFlag(stLoader);
    EXPECT_EQ(Stored("State"), TRegValue::FromDword(1));
    EXPECT_EQ(VantuSettings()->StartFlag(), stLoader);
}

TEST_F(VantuSettingsTest, TheFlagIsTheLowByteAndKeepsOrdinalsBeyondTheType) {
    // Only the low byte counts: 258 is 0x102 and reads as 2, stDirectly, while 0x300 reads as 0,
    // stNoFlag. 7 and 0xFF have no enumerator and must still come through as numbers.
    const struct {
        quint32 stored;
        int read;
    } cases[] = {{0, stNoFlag}, {1, stLoader}, {2, stDirectly},    {258, stDirectly},
                 {7, 7},        {0x1FF, 0xFF}, {0xFFFFFFFF, 0xFF}, {0x300, stNoFlag}};
    for (const auto& c : cases) {
        Store("State", TRegValue::FromDword(c.stored));
        const TVantuStartFlag flag = VantuSettings()->StartFlag();
        EXPECT_EQ(int(flag), c.read) << c.stored;
        // What was read goes back unchanged.
        VantuSettings()->setStartFlag(flag);
        // The write stores the byte that was read and not the old DWORD: 258 becomes 2.
        EXPECT_EQ(Stored("State"), TRegValue::FromDword(quint32(c.read))) << c.stored;
    }
}

TEST_F(VantuSettingsTest, AValueOfTheWrongTypeFailsWithTheDataTypeError) {
    const struct {
        QString name;
        TRegValue value;
    } cases[] = {
        {"State", TRegValue::FromString("1")},
        {"State", TRegValue::FromQword(1)},
        {"State", TRegValue::FromBinary(QByteArray(4, '\1'))},
        {"Params", TRegValue::FromDword(1)},
        {"Params", TRegValue::FromMultiString({"/AUTO"})},
    };
    for (const auto& c : cases) {
        // Without this, a value written at the end of the previous round could satisfy the last
        // check of this one.
        TRegistry().DeleteKey(kVantu);
        Store(c.name, c.value);
        auto prep = VantuSettings();
        const QString error = RegistryError([&] {
            if (c.name == "State")
                prep->StartFlag();
            else
                prep->Params();
        });
        EXPECT_EQ(error, QString("Ongeldig gegevenstype voor '%1'").arg(c.name));
        // The key was closed on the way out: the same object goes on working.
        prep->setParams("/AUTO");
        prep->setStartFlag(stLoader);
        // Looks at the value that was not stored with a wrong type: "/AUTO" in Params for the
        // State cases, DWORD 1 in State for the Params cases.
        EXPECT_EQ(Stored(c.name == "State" ? "Params" : "State"),
                  c.name == "State" ? TRegValue::FromString("/AUTO") : TRegValue::FromDword(1));
    }
}

TEST_F(VantuSettingsTest, AnEmptyParameterTextIsWrittenNotDeleted) {
    VantuSettings()->setParams("/AUTO /INIT");
    EXPECT_EQ(VantuSettings()->Params(), "/AUTO /INIT");
    VantuSettings()->setParams(QString());
    // Had the value been deleted, Stored would give nullopt and differ from an empty string.
    EXPECT_EQ(Stored("Params"), TRegValue::FromString(QString()));
}

TEST_F(VantuSettingsTest, TheLoadersSequenceAroundOneStart) {
    VantuSettings()->setStartFlag(stNoFlag);
    VantuSettings()->setStartFlag(stLoader);
    VantuSettings()->setParams("/AUTO");
    EXPECT_EQ(VantuSettings()->Params(), "/AUTO");
    EXPECT_EQ(VantuSettings()->StartFlag(), stLoader);
    VantuSettings()->setStartFlag(stNoFlag);
    VantuSettings()->setParams(QString());
    EXPECT_EQ(Stored("State"), TRegValue::FromDword(0));
    EXPECT_EQ(Stored("Params"), TRegValue::FromString(QString()));
}

TEST_F(VantuSettingsTest, WithoutRightsTheSettersDoNothingAndTheGettersGiveDefaults) {
    TRegistry().CreateKey("\\SOFTWARE\\other"); // the hive file exists
    ASSERT_TRUE(QFile::exists(userHive()));
    ScopedMode readOnly(userHive(), 0444);
    // The hive exists but the key does not, so the setters would have to create it. They must
    // return without an exception, unlike in the next test, where the key is there and the write
    // itself fails.
    auto prep = VantuSettings();
    prep->setStartFlag(stLoader);
    prep->setParams("/AUTO");
    EXPECT_FALSE(VantuKeyExists());
    EXPECT_EQ(prep->StartFlag(), stNoFlag);
    EXPECT_EQ(prep->Params(), QString());
}

TEST_F(VantuSettingsTest, AWriteTheRegistryRefusesReachesTheCaller) {
    VantuSettings()->setStartFlag(stLoader); // the key exists and can be opened
    ScopedMode readOnly(userHive(), 0444);
    EXPECT_EQ(RegistryError([] { VantuSettings()->setStartFlag(stNoFlag); }),
              "Kan de gegevens van 'State' niet schrijven");
    EXPECT_EQ(RegistryError([] { VantuSettings()->setParams("/AUTO"); }),
              "Kan de gegevens van 'Params' niet schrijven");
    // The refused write must leave the earlier flag in place, still readable from the read-only
    // hive.
    EXPECT_EQ(VantuSettings()->StartFlag(), stLoader);
}

} // namespace
