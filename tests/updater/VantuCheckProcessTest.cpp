// The check as a program of its own (vantu-check) sees it: with the loader's switches on its
// command line, and killed at any moment.

#include "platform/registry/Registry.h"
#include "platform/signing/CodeSignature.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/updater/SignedComponents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using kolva::test::HttpAnswer;
using kolva::test::ReadFile;
using kolva::test::WriteFile;

// Runs vantu-check as a child process, so the settings it needs are passed outside the command
// line: the server's address and the trust anchors through the registry, the record file through
// the environment. The tests then judge it by its standard output, its log and the file left in
// the install folder.
class VantuCheckProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same anchors file goes into the registry below, so the test's own signature check
        // and the child's start from the same roots.
        policy_ = {files_.anchors(), QStringLiteral("tamsolve")};
        old_ = files_.Signed("versie 1");
        new_ = files_.Signed("versie 2, groter");

        TRegistry reg;
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        reg.WriteString(QStringLiteral("UpdateServer"), server_.baseUrl());
        reg.WriteString(QStringLiteral("ComponentTrustAnchors"), policy_.trustAnchorsFile);
        server_.setAnswer(HttpAnswer::Status(404, "Not Found"));
        server_.setAnswerFor("/software/vantu/versie.txt", HttpAnswer::Status(200, "OK", "2011"));
        server_.setAnswerFor("/software/vantu/vantu2011.exe", HttpAnswer::Status(200, "OK", new_));
    }

    QString Installed() const { return install_.filePath(QStringLiteral("vantu2011.exe")); }

    // Renamed into place: the component a finished check started may still be running.
    void InstallOld() const {
        const QString fresh = install_.filePath(QStringLiteral("fresh"));
        WriteFile(fresh, old_);
        // Made executable before the rename, so the component's name never holds a file that
        // cannot be started.
        QFile::setPermissions(fresh, QFile::permissions(fresh) | QFile::ExeOwner);
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                              QFile::encodeName(Installed()).constData()),
                  0);
    }

    void StartCheck(QProcess& check, const QStringList& switches) const {
        check.start(kolva::test::HelperProgram(QStringLiteral("vantu-check")),
                    QStringList{install_.path()} + switches);
        ASSERT_TRUE(check.waitForStarted());
    }

    QString Log() const {
        return QString::fromLocal8Bit(
            ReadFile(install_.filePath(QStringLiteral("vantu-check.log"))));
    }

    kolva::test::TempRegistry registry_;
    kolva::test::SignedComponents files_{QStringLiteral(KOLVA_SIGN_TOOL)};
    QTemporaryDir install_;
    QTemporaryDir records_;
    // Members are constructed in order of declaration: records_ must come before this one, which
    // takes its path. A QProcess inherits the variable from this process by default.
    kolva::test::ScopedEnv record_{"KOLVA_COMPONENT_RECORD",
                                   records_.filePath(QStringLiteral("runs.txt")).toLocal8Bit()};
    kolva::test::LoopbackHttpServer server_;
    os::SignaturePolicy policy_;
    QByteArray old_;
    QByteArray new_;
};

TEST_F(VantuCheckProcessTest, NoAdminInAnyCaseStartsTheComponentWithoutElevation) {
    for (const QString& switches :
         {QStringLiteral("/noadmin"), QStringLiteral("/NOADMIN"), QString()}) {
        SCOPED_TRACE(switches.toStdString());
        // Log() then holds lines of this round only; a line from an earlier switch would spoil the
        // round without one.
        QFile::remove(install_.filePath(QStringLiteral("vantu-check.log")));
        InstallOld();
        // The server offers the very bytes that are installed, so there is nothing to download and
        // the answer is 2, not 1.
        server_.setAnswerFor("/software/vantu/vantu2011.exe", HttpAnswer::Status(200, "OK", old_));
        QProcess check;
        // No switch must be an empty list: a list holding an empty string would pass an empty
        // argument.
        StartCheck(check, switches.isEmpty() ? QStringList() : QStringList{switches});
        ASSERT_TRUE(check.waitForFinished(120000));
        EXPECT_EQ(check.readAllStandardOutput().trimmed(), "2");
        EXPECT_EQ(Log().contains(QStringLiteral("/AUTO (zonder beheerdersrechten)")),
                  !switches.isEmpty())
            << Log().toStdString();
    }
}

// Killed at any moment of a download and install, the check leaves a complete, validly signed
// component under the name that is run: the old one or the new one.
TEST_F(VantuCheckProcessTest, AKilledCheckNeverLeavesAnUnverifiedComponent) {
    InstallOld();
    QElapsedTimer clock;
    clock.start();
    {
        QProcess check;
        StartCheck(check, {QStringLiteral("/NOADMIN")});
        ASSERT_TRUE(check.waitForFinished(120000));
        // The answer 1 shows that the timed run included a download and install, so the delays
        // drawn from it span both.
        ASSERT_EQ(check.readAllStandardOutput().trimmed(), "1");
    }
    const int fullRunMs = int(clock.elapsed());

    for (int round = 0; round < 24; ++round) {
        InstallOld();
        // The bound is exclusive, hence the + 1: a full run of 800 ms gives delays from 0 to 800.
        const int delay = int(QRandomGenerator::global()->bounded(fullRunMs + 1));
        SCOPED_TRACE(
            QStringLiteral("round %1, killed after %2 ms").arg(round).arg(delay).toStdString());
        QProcess check;
        StartCheck(check, {QStringLiteral("/NOADMIN")});
        // The result is ignored, since a check that finishes before its delay is a valid round
        // too.
        check.waitForFinished(delay);
        check.kill();
        // waitForFinished returns false for a process that has already ended, so the state is
        // tested first. The file is read only once the process is gone.
        ASSERT_TRUE(check.state() == QProcess::NotRunning || check.waitForFinished(30000));

        const QByteArray installed = ReadFile(Installed());
        EXPECT_TRUE(installed == old_ || installed == new_);
        EXPECT_TRUE(os::VerifyCodeSignature(Installed(), policy_).valid());
    }

    // What a killed check left behind does not stop the next one.
    InstallOld();
    // Only the component was put back; anything else the kills left in the folder is still there
    // for this run.
    QProcess check;
    StartCheck(check, {QStringLiteral("/NOADMIN")});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.readAllStandardOutput().trimmed(), "1");
    EXPECT_EQ(ReadFile(Installed()), new_);
}

} // namespace
