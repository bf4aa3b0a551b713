/*
 * Registers logging probes with the process-wide object manager and checks from the log what it
 * destroys, when and in which order. The fixture's tests work on the manager of this process,
 * which outlives them, so a test may not leave probes behind for the next one. Disposal at program
 * end cannot be seen from inside the process, so a child program is run for it and its output
 * compared with the expected lines.
 */
#include "objects/GlobalObjectManager.h"

#include "objects/Probes.h"
#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"

#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct GlobalObjectManagerTest : ::testing::Test {
    // Probes still registered hold a reference to this fixture's log and write to it when they
    // die. The destructor body runs before the members are destroyed, so cleaning up here lets
    // them log while the list still exists.
    ~GlobalObjectManagerTest() override { GlobalObjectManagerT::instance()->cleanUp(); }
    QStringList log;
};

TEST_F(GlobalObjectManagerTest, InstanceIsOneObject) {
    EXPECT_EQ(GlobalObjectManagerT::instance(), GlobalObjectManagerT::instance());
}

TEST_F(GlobalObjectManagerTest, CleanUpDisposesLastRegisteredFirstAndStaysUsable) {
    auto* manager = GlobalObjectManagerT::instance();
    auto* a = new Probe("A", log);
    manager->registerGlobalObject(a);
    manager->registerGlobalObject(new Probe("B", log));
    manager->registerGlobalObject(new Probe("C", log));
    EXPECT_EQ(manager->nrGlobalObjects(), 3);
    EXPECT_EQ(manager->globalObjects(0), a);

    manager->cleanUp();
    EXPECT_EQ(log, QStringList({"C", "B", "A"}));
    EXPECT_EQ(manager->nrGlobalObjects(), 0);

    manager->registerGlobalObject(new Probe("D", log));
    EXPECT_EQ(manager->nrGlobalObjects(), 1);
    manager->cleanUp();
    EXPECT_EQ(log, QStringList({"C", "B", "A", "D"}));
}

TEST_F(GlobalObjectManagerTest, FormIsReleasedNotFreedDuringCleanUp) {
    // A QPointer turns null when its widget is destroyed, which shows the moment of deletion
    // without touching freed memory.
    QPointer<QWidget> form = new ProbeWidget("form", log);
    GlobalObjectManagerT::instance()->registerGlobalObject(form);
    GlobalObjectManagerT::instance()->cleanUp();
    EXPECT_FALSE(form.isNull());
    RunEventLoopOnce();
    EXPECT_TRUE(form.isNull());
}

TEST_F(GlobalObjectManagerTest, IndexOutsideTheRegistryRaisesTheListError) {
    auto* manager = GlobalObjectManagerT::instance();
    manager->registerGlobalObject(new Probe("A", log));
    // With one object registered, index 0 alone is valid; -1 and 1 are its nearest neighbours on
    // both sides.
    for (int index : {-1, 1}) {
        try {
            manager->globalObjects(index);
            ADD_FAILURE() << "no list error for " << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
    EXPECT_EQ(manager->nrGlobalObjects(), 1);
}

// The helper program registers objects, says "main ends" and returns; every object reports its
// destruction on standard output, so what follows "main ends" is the disposal at program end.
TEST(GlobalObjectManagerShutdown, DisposesWhatIsStillRegisteredAtProgramEnd) {
    // Lines before "main ends" are disposals while main still ran: in "cleanup" B and A go there,
    // D and C at the end.
    const struct {
        const char* scenario;
        QStringList output;
    } cases[] = {
        {"order", {"main ends", "~C", "~B", "~A"}},
        // The form is released in its turn and destroyed before the application object goes.
        {"form", {"main ends", "~B", "~A", "~form"}},
        {"cleanup", {"~B", "~A", "main ends", "~D", "~C"}},
        // Without an application object the disposal happens at process exit.
        {"noapp", {"main ends", "~C", "~B", "~A"}},
        {"unused", {"main ends"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        QProcess child;
        child.start(kolva::test::HelperProgram("objects_shutdown"), {c.scenario});
        // A child that hangs or fails to start ends the test here, before its output is read.
        ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(output.split('\n', Qt::SkipEmptyParts), c.output);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
}

} // namespace
