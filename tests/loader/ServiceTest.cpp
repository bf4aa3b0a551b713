// A machine-wide installation kept current by the system service: Kolva.exe --component-update
// run by the folder's owner against an update server, and the loader of a user who cannot write
// the folder, which runs what is installed.

#include "loader/ComponentFixture.h"
#include "platform/registry/RegistryFixture.h"

#include <gtest/gtest.h>

namespace {

using kolva::test::HttpAnswer;
using kolva::test::LoaderInstall;
using kolva::test::LoaderRun;
using kolva::test::LoopbackHttpServer;
using kolva::test::RecordedRuns;

const QString kUpdate = QStringLiteral("--component-update");

enum class Served { Newer, Same, Tampered, Nothing };

struct ServiceCase {
    const char* name;
    Served served = Served::Newer;
    bool ordinaryUser = false; // run by a user who cannot write the folder
    QStringList filesInApp;
    int exit = 0;
    const char* output = ""; // the line on standard output, up to any " (logboek: ...)"
    bool installs = false;
};

void PrintTo(const ServiceCase& c, std::ostream* os) {
    *os << c.name;
}

class Service : public kolva::test::WithComponents<ServiceCase> {};

TEST_P(Service, EndsWithItsExitStatusAndOneLine) {
    const ServiceCase& c = GetParam();
    const QByteArray installed = files_->Signed("versie 1");
    QByteArray served = c.served == Served::Same ? installed : files_->Signed("versie 2, groter");
    if (c.served == Served::Tampered)
        served.replace("versie 2", "versie X");
    LoopbackHttpServer server;
    kolva::test::ServeComponent(server, served);

    LoaderInstall install;
    const QProcessEnvironment environment =
        Prepare(install, QStringLiteral(KOLVA_LOADER_EXE), server, installed);
    if (c.served == Served::Nothing)
        install.setSetting(
            QStringLiteral("UpdateServer"),
            QStringLiteral("http://127.0.0.1:%1").arg(kolva::test::UnusedLoopbackPort()));
    for (const QString& name : c.filesInApp)
        kolva::test::WriteFile(install.app() + name, {});
    if (c.ordinaryUser)
        install.installForOrdinaryUser();
    const QString component = install.app() + QStringLiteral("vantu2011.exe");

    const LoaderRun run = install.run({kUpdate}, install.root(), environment);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exit) << run.output.toStdString() << run.errors.toStdString();
    const QString output = QString::fromUtf8(run.output);
    EXPECT_EQ(output.count(u'\n'), 1) << output.toStdString();
    EXPECT_TRUE(output.startsWith(QString::fromUtf8(c.output))) << output.toStdString();
    EXPECT_EQ(kolva::test::ReadFile(component), c.installs ? served : installed);
    EXPECT_EQ(RecordedRuns(ComponentRuns(install)),
              c.installs ? QStringList{QStringLiteral(
                               "vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")}
                         : QStringList());
    // The log has the same line, without the log's own name after it.
    const QString line = output.section(QStringLiteral(" (logboek: "), 0, 0).trimmed();
    EXPECT_TRUE(run.log.contains(line)) << run.log.join(u'\n').toStdString();
    EXPECT_TRUE(install.coreRuns(0).isEmpty()) << "the service never starts the core";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Service,
    ::testing::Values(
        ServiceCase{"InstallsANewerComponent",
                    Served::Newer,
                    false,
                    {},
                    0,
                    "Vantu is bijgewerkt en gestart met /AUTO /INIT\n",
                    true},
        ServiceCase{"LeavesACurrentOneAlone", Served::Same, false, {}, 0, "Vantu is actueel\n"},
        ServiceCase{"RefusesATamperedOne",
                    Served::Tampered,
                    false,
                    {},
                    1,
                    "De download van Vantu is mislukt of geweigerd"},
        ServiceCase{"ServerUnreachable", Served::Nothing, false, {}, 2, "Updateserver http://"},
        ServiceCase{"SwitchedOff",
                    Served::Newer,
                    false,
                    {QStringLiteral("NoUpdate.txt")},
                    0,
                    "Bijwerken overgeslagen: NoUpdate.txt is aanwezig\n"},
        ServiceCase{"FolderNotWritable", Served::Newer, true, {}, 3, "Kan "}),
    [](const auto& param) { return std::string(param.param.name); });

class OrdinaryUser : public kolva::test::WithComponents<int> {};

// Installed from the package, the folder is root's: the user's loader downloads nothing, runs
// the installed component and starts the core, and refuses no write on the way.
TEST_F(OrdinaryUser, RunsTheInstalledComponentAndTheCore) {
    const QByteArray installed = files_->Signed("versie 1");
    LoopbackHttpServer server;
    kolva::test::ServeComponent(server, files_->Signed("versie 2, groter"));
    LoaderInstall install;
    QProcessEnvironment environment =
        Prepare(install, QStringLiteral(KOLVA_LOADER_EXE), server, installed);
    const QString component = install.app() + QStringLiteral("vantu2011.exe");
    QFile::setPermissions(component,
                          QFile::permissions(component) | QFile::ExeGroup | QFile::ExeOther);
    // The stand-in's record is the one file the user may write.
    const QString record = ComponentRuns(install);
    kolva::test::WriteFile(record, {});
    QFile::setPermissions(record, QFile::permissions(record) | QFile::WriteOther);
    install.installForOrdinaryUser();

    const LoaderRun run = install.run({}, install.app(), environment);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString log = run.log.join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("wordt bijgewerkt door de systeemdienst")))
        << log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("Vantu-controle: waarde 3"))) << log.toStdString();
    for (const char* refused : {"mislukt", "geweigerd", "Permission denied", "verwijderen"})
        EXPECT_FALSE(log.contains(QString::fromUtf8(refused))) << log.toStdString();
    for (const QByteArray& request : server.requests())
        EXPECT_FALSE(request.contains("vantu2011.exe")) << request.constData();
    EXPECT_EQ(kolva::test::ReadFile(component), installed);
    ASSERT_EQ(RecordedRuns(record).size(), 1);
    EXPECT_TRUE(RecordedRuns(record)[0].startsWith(QStringLiteral("vantu2011.exe|/AUTO|")))
        << RecordedRuns(record)[0].toStdString() << log.toStdString();
    EXPECT_EQ(install.coreRuns(1).size(), 1);
}

// A write of the settings stopped halfway: the user's loader says why it cannot use them and
// starts the core without asking any server (the shipped defaults are not the administrator's
// choice); the service, which may write the hive, puts it right and goes on with the real ones.
TEST(InterruptedSettings, TheUsersLoaderSaysWhyAndTheServicePutsThemRight) {
    LoaderInstall install;
    install.installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install.installCore(kolva::test::HelperProgram(QStringLiteral("KolvaCore.exe")));
    const QString unreachable =
        QStringLiteral("http://127.0.0.1:%1").arg(kolva::test::UnusedLoopbackPort());
    install.setSetting(QStringLiteral("UpdateServer"), unreachable);
    const QString hive = install.root() + QStringLiteral("registry/machine.hive");
    ASSERT_NO_FATAL_FAILURE(kolva::test::InterruptWrite(hive));
    install.installForOrdinaryUser();

    const LoaderRun user = install.run({}, install.app());

    ASSERT_TRUE(user.finished);
    EXPECT_EQ(user.exitCode, 0) << user.errors.toStdString();
    // The reason is long: the log wraps it over several lines.
    ASSERT_GE(user.log.size(), 4) << user.log.join(u'\n').toStdString();
    const QString reason = user.log.mid(0, user.log.size() - 3).join(QString());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("De instellingen in ") + hive))
        << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(
        QStringLiteral("; de verbindingstest en de componentcontrole worden overgeslagen")));
    EXPECT_EQ(user.log.mid(user.log.size() - 3),
              (QStringList{QStringLiteral("Kolva v wordt gestart"),
                           QStringLiteral("Resultcode 42 from \"KolvaCore.exe\""),
                           QStringLiteral("Loader is afgesloten")}));
    EXPECT_EQ(install.coreRuns(1).size(), 1);

    install.returnToOwner();
    const LoaderRun service = install.run({kUpdate}, install.root());
    ASSERT_TRUE(service.finished);
    EXPECT_FALSE(QFile::exists(hive + QStringLiteral("-journal")));
    EXPECT_EQ(service.exitCode, 2) << "the administrator's unreachable server, not the default";
    EXPECT_TRUE(service.output.contains(unreachable.toUtf8())) << service.output.constData();
}

} // namespace
