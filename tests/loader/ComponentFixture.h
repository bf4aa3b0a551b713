#pragma once
// The signed components and the update server of the tests that run the loader against a
// server: a suite's components are signed once for all its cases.

#include "loader/LoaderInstall.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/updater/SignedComponents.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kolva::test {

// The signed components of a suite, made once for all its cases.
template <class Case> class WithComponents : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { files_ = new SignedComponents(QStringLiteral(KOLVA_SIGN_TOOL)); }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    // Lays out `loader` with the core in `install`, pointed at `server`, trusting the suite's
    // publisher, with `installed` as its vantu2011.exe; returns the environment under which the
    // component notes its starts in component-runs(install).
    static QProcessEnvironment Prepare(LoaderInstall& install, const QString& loader,
                                       const LoopbackHttpServer& server,
                                       const QByteArray& installed) {
        install.installLoader(loader);
        install.installCore(HelperProgram(QStringLiteral("KolvaCore.exe")));
        install.setSetting(QStringLiteral("UpdateServer"), server.baseUrl());
        install.setSetting(QStringLiteral("ComponentTrustAnchors"), files_->anchors());
        const QString component = install.app() + QStringLiteral("vantu2011.exe");
        WriteFile(component, installed);
        QFile::setPermissions(component, QFile::permissions(component) | QFile::ExeOwner);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("KOLVA_COMPONENT_RECORD"), ComponentRuns(install));
        return environment;
    }
    static QString ComponentRuns(const LoaderInstall& install) {
        return install.root() + QStringLiteral("vantu-runs.txt");
    }

    static inline SignedComponents* files_ = nullptr;
};

// The starts the component stand-in recorded in `record`, one line each.
inline QStringList RecordedRuns(const QString& record) {
    return QString::fromUtf8(ReadFile(record)).split(u'\n', Qt::SkipEmptyParts);
}

// An update server that answers the connectivity test and the version file, serves `component`
// as the current component and answers 404 to everything else.
inline void ServeComponent(LoopbackHttpServer& server, const QByteArray& component) {
    server.setAnswer(HttpAnswer::Status(404, "Not Found"));
    server.setAnswerFor("/software/versie.txt", HttpAnswer::Status(200, "OK", "1"));
    server.setAnswerFor("/software/vantu/versie.txt", HttpAnswer::Status(200, "OK", "2011"));
    server.setAnswerFor("/software/vantu/vantu2011.exe", HttpAnswer::Status(200, "OK", component));
}

} // namespace kolva::test
