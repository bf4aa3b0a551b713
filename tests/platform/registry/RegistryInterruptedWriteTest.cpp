// A writer of the machine hive killed halfway: a process that may write the hive puts it right
// when it reads or writes; any other is told that the settings cannot be read now, never that
// they are absent.

#include "platform/registry/RegistryBatch.h"
#include "platform/registry/RegistryFixture.h"
#include "platform/registry/Settings.h"
#include "platform/rtl/StringList.h"

#include <functional>

namespace kolva::test {
namespace {

const QString kKolva = QStringLiteral("\\SOFTWARE\\tamsolve\\kolva");
const QString kServer = QStringLiteral("http://server.example/");
const QString kDefault = QStringLiteral("http://default/");

class InterruptedWriteTest : public RegistryTest {
protected:
    void SetUp() override {
        TRegistry reg;
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kKolva, true));
        reg.WriteString("UpdateServer", kServer);
        sizeBefore_ = QFileInfo(machineHive()).size();
        ASSERT_NO_FATAL_FAILURE(InterruptWrite(machineHive()));
    }
    QString journal() const { return machineHive() + "-journal"; }

    // The settings read as they were before the interrupted write, and nothing of it is left.
    void ExpectPutRight() const {
        EXPECT_FALSE(QFileInfo::exists(journal()));
        EXPECT_EQ(QFileInfo(machineHive()).size(), sizeBefore_);
        EXPECT_EQ(ReadKolvaSetting("UpdateServer", kDefault), kServer);
    }

    qint64 sizeBefore_ = 0;
};

TEST_F(InterruptedWriteTest, AReaderThatMayNotWriteTheHiveIsToldItCannotReadNow) {
    {
        ScopedMode readOnly(registry_.path(), 0555);
        const QString unreadable = MachineSettingsUnreadable();
        EXPECT_TRUE(unreadable.startsWith("De instellingen in " + machineHive() +
                                          " kunnen nu niet gelezen worden: een onderbroken "
                                          "schrijfactie moet eerst worden teruggedraaid"))
            << unreadable.toStdString();
        EXPECT_TRUE(unreadable.contains("'sudo kolva-reg query HKLM\\SOFTWARE\\tamsolve\\kolva'"));
        EXPECT_EQ(ReadKolvaSetting("UpdateServer", kDefault), kDefault); // and never raises

        TRegistry reg(KEY_READ);
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\")); // the root is there without the hive
        TStringList names;
        const std::vector<std::pair<const char*, std::function<void()>>> reads = {
            {"KeyExists", [&] { reg.KeyExists(kKolva); }},
            {"OpenKeyReadOnly", [&] { reg.OpenKeyReadOnly(kKolva); }},
            {"OpenKey", [&] { reg.OpenKey(kKolva, true); }},
            {"GetValueNames", [&] { reg.GetValueNames(names); }},
            {"ReadString", [&] { reg.ReadString("UpdateServer"); }},
        };
        for (const auto& [name, read] : reads) {
            SCOPED_TRACE(name);
            EXPECT_THROW(read(), ERegistryUnreadable);
            EXPECT_EQ(RegistryError(read), unreadable);
        }
        EXPECT_TRUE(QFileInfo::exists(journal())); // left for a process that may undo it
    }
    EXPECT_EQ(MachineSettingsUnreadable(), "");
    ExpectPutRight();
}

TEST_F(InterruptedWriteTest, AProcessThatMayWriteTheHivePutsItRight) {
    const std::vector<std::pair<const char*, std::function<void()>>> firstUses = {
        {"a read", [] { EXPECT_EQ(MachineSettingsUnreadable(), ""); }},
        {"a write",
         [] {
             TRegistryBatch batch;
             batch.WriteValue(HKEY_LOCAL_MACHINE, kKolva, "Proxy", TRegValue::FromString(""));
             batch.Apply();
         }},
    };
    for (const auto& [name, use] : firstUses) {
        SCOPED_TRACE(name);
        if (!QFileInfo::exists(journal())) {
            ASSERT_NO_FATAL_FAILURE(InterruptWrite(machineHive()));
        }
        use();
        ExpectPutRight();
    }
}

} // namespace
} // namespace kolva::test
