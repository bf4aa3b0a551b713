// --help, /? and --version: answered on standard output by the real program, which then ends
// without a window, a log or a start of anything.

#include "foundation/u_Utility.h"
#include "loader/LoaderInstall.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kolva::test::HelperProgram;
using kolva::test::LoaderInstall;
using kolva::test::LoaderRun;

struct InformationCase {
    const char* name;
    QStringList arguments;
    QStringList expected; // texts the output holds
};

void PrintTo(const InformationCase& c, std::ostream* os) {
    *os << c.name;
}

class Information : public ::testing::TestWithParam<InformationCase> {};

TEST_P(Information, AnswersAndStartsNothing) {
    const InformationCase& c = GetParam();
    LoaderInstall install;
    install.installLoader(QStringLiteral(KOLVA_LOADER_EXE));
    install.installCore(HelperProgram(QStringLiteral("KolvaCore.exe")));
    const LoaderRun run = install.run(c.arguments, install.app());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Standard error must be empty to the byte, so a message box text or a library warning fails
    // the case too.
    EXPECT_EQ(run.errors, QByteArray());
    const QString output = QString::fromUtf8(run.output);
    for (const QString& text : c.expected)
        EXPECT_TRUE(output.contains(text)) << text.toStdString() << " in\n" << output.toStdString();
    // logFile stays empty only when Kolva.log is neither beside the program nor in the state
    // folder, so both places are covered.
    EXPECT_TRUE(run.logFile.isEmpty()) << run.logFile.toStdString();
    EXPECT_FALSE(QFile::exists(install.app() + QStringLiteral("KolvaCore.started")));
}

const QStringList kHelp = {QStringLiteral("Gebruik: Kolva.exe"),
                           QStringLiteral("/noconnectiontest"),
                           QStringLiteral("/noupdate"),
                           QStringLiteral("/NOADMIN"),
                           QStringLiteral("noconnectiontest.ini"),
                           QStringLiteral("NoUpdate.txt"),
                           QStringLiteral("Kolva.log")};

std::vector<InformationCase> cases() {
    const QString version = TUtility::GetFileInfo(QStringLiteral(KOLVA_LOADER_EXE), viFileVersion);
    return {
        {"Help", {QStringLiteral("--help")}, kHelp},
        {"QuestionMark", {QStringLiteral("/?")}, kHelp},
        {"HelpAmongSwitches", {QStringLiteral("/noupdate"), QStringLiteral("--help")}, kHelp},
        {"Version",
         {QStringLiteral("--version")},
         {QStringLiteral("Kolva.exe ") + version + u'\n'}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Information, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Guards the Version case: were the version read as empty, that case would merely look for
// "Kolva.exe " and a newline.
TEST(InformationVersion, IsTheProgramsOwn) {
    EXPECT_FALSE(TUtility::GetFileInfo(QStringLiteral(KOLVA_LOADER_EXE), viFileVersion).isEmpty());
}

} // namespace
