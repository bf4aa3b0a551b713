// The real program on a real X display, and on one that does not answer, the way a desktop
// without a session bus runs it: the core starts and the sanitizer build stays silent.

#include "loader/LoaderInstall.h"
#include "support/TestEnvironment.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

using kolva::test::LoaderInstall;
using kolva::test::LoaderRun;

struct DisplayCase {
    const char* name;
    const char* display; // "xvfb": a real X server of the test's own
    QStringList log;     // the messages of Kolva.log
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

const QStringList kStartsCore = {
    QStringLiteral("Update wordt overgeslagen"), QStringLiteral("Kolva v wordt gestart"),
    QStringLiteral("Resultcode 42 from \"KolvaCore.exe\""), QStringLiteral("Loader is afgesloten")};

class Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Display, StartsTheCoreWithoutASessionBusAndWithoutASanitizerReport) {
    const DisplayCase& c = GetParam();
    std::optional<kolva::test::XvfbDisplay> xvfb;
    QString display = QString::fromLatin1(c.display);
    if (display == u"xvfb") {
        xvfb.emplace();
        if (!xvfb->available())
            GTEST_SKIP() << "no Xvfb here";
        display = QString::fromLatin1(xvfb->display());
    }
    LoaderInstall install;
    install.installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install.installCore(kolva::test::HelperProgram(QStringLiteral("KolvaCore.exe")));
    // A runtime folder of its own, so that no session bus of the machine's user is found there.
    const QString runtime = install.root() + QStringLiteral("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));

    // Without the tests' suppressions file: what the program carries itself must do.
    const LoaderRun run = install.run(
        {QStringLiteral("/noconnectiontest"), QStringLiteral("/noupdate")}, install.app(),
        environment, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("LSAN_OPTIONS")});

    ASSERT_TRUE(run.finished) << "the loader ends by itself";
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QStringList expectedLog = c.log;
    expectedLog.replaceInStrings(QStringLiteral("${DISPLAY}"), display);
    EXPECT_EQ(run.log, expectedLog) << run.errors.toStdString();
    EXPECT_EQ(install.coreRuns(1).size(), 1);
    for (const char* report : {"LeakSanitizer", "AddressSanitizer", "runtime error"})
        EXPECT_FALSE(run.errors.contains(report)) << run.errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Display,
    ::testing::Values(
        DisplayCase{"RealXServer", "xvfb", kStartsCore},
        DisplayCase{"NothingAnswers", ":4321",
                    QStringList{QStringLiteral("Beeldscherm ${DISPLAY} reageert niet; de loader "
                                               "werkt zonder venster")} +
                        kStartsCore}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
