// Several programs writing the same hives at once lose nothing.

#include "platform/registry/RegistryFixture.h"
#include "platform/rtl/StringList.h"

#include <QProcess>
#include <memory>

namespace kolva::test {
namespace {

// Starts four helper processes that write to the same registry key together, waits for each to
// exit cleanly, and then reads back what they left. Each writer's values must be in the shared key
// of both the user and the machine hive, and in a subkey of its own. Reading begins after the last
// exit, so a value that is missing was lost and is not merely late.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kRounds = 15;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto& p = writers.emplace_back(std::make_unique<QProcess>());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // start() does not wait for the helper to finish, so the four processes overlap.
        p->start(HelperProgram("os-reg-writer"),
                 {"SOFTWARE\\Shared", QString("w%1").arg(w), QString::number(kRounds)});
    }
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    TRegistry user(KEY_READ);
    TRegistry machine(KEY_READ);
    machine.setRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(user.OpenKeyReadOnly("\\SOFTWARE\\Shared"));
    ASSERT_TRUE(machine.OpenKeyReadOnly("\\SOFTWARE\\Shared"));
    TStringList names;
    user.GetKeyNames(names);
    EXPECT_EQ(names.lines(), QStringList({"w0", "w1", "w2", "w3"}));
    for (int w = 0; w < kWriters; ++w) {
        TRegistry sub(KEY_READ);
        ASSERT_TRUE(sub.OpenKeyReadOnly(QString("\\SOFTWARE\\Shared\\w%1").arg(w)));
        for (int i = 0; i < kRounds; ++i) {
            const QString value = QString("w%1_%2").arg(w).arg(i);
            EXPECT_EQ(user.ReadInteger(value), i) << value.toStdString();
            EXPECT_EQ(machine.ReadInteger(value), i) << value.toStdString();
            EXPECT_EQ(sub.ReadInteger(value), i) << value.toStdString();
        }
    }
    user.GetValueNames(names);
    // 4 writers times 15 rounds makes 60 names.
    EXPECT_EQ(names.Count(), kWriters * kRounds);
}

} // namespace
} // namespace kolva::test
