// What kolva-reg and kolva-sign answer without doing anything: their version and their help.

#include <QProcess>
#include <gtest/gtest.h>

namespace kolva::test {
namespace {

TEST(VersionAndHelp, AnsweredOnStandardOutput) {
    struct Case {
        const char* program;
        QStringList args;
        QString out; // the whole of standard output
    };
    const std::vector<Case> cases = {
        {KOLVA_REG_PROGRAM, {"--version"}, "kolva-reg " KOLVA_VERSION "\n"},
        {KOLVA_SIGN_PROGRAM, {"--version"}, "kolva-sign " KOLVA_VERSION "\n"},
        // The synopses line up under the first, with no colon left over from "Gebruik:".
        {KOLVA_SIGN_PROGRAM,
         {"--help"},
         "Gebruik: kolva-sign sign --key SLEUTEL.pem --cert CERTIFICAAT.pem [--chain KETEN.pem]... "
         "[--timestamp URL] [--output UIT] BESTAND\n"
         "         kolva-sign verify [--anchors WORTELS.pem] [--crls MAP] [--timestamp-anchors "
         "TSA.pem] [--publisher NAAM] BESTAND\n"
         "         kolva-sign --version\n"
         "Typ \"kolva-sign OPDRACHT --help\" voor de opties van een opdracht.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QStringList{QString::fromUtf8(c.program)} + c.args).join(' ').toStdString());
        QProcess p;
        p.start(QString::fromUtf8(c.program), c.args);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.out);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), "");
    }
}

} // namespace
} // namespace kolva::test
