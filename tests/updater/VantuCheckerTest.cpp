#include "foundation/Debug.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/CodePage.h"
#include "platform/signing/CodeSignature.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpServer.h"
#include "support/updater/SignedComponents.h"
#include "updater/u_VantuChecker.h"
#include "updater/u_VantuPrep.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using kolva::test::ComponentVersion;
using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using kolva::test::ReadFile;
using kolva::test::ScopedEnv;
using kolva::test::TestIdentity;
using kolva::test::WriteFile;

const QByteArray kVersion = "/software/vantu/versie.txt";
const QByteArray kCurrent = "/software/vantu/vantu2011.exe";
const QByteArray kLegacy = "/software/vantu/vantu2006.exe";

HttpAnswer Serve(const QByteArray& body) {
    return HttpAnswer::Status(200, "OK", body);
}

// The stand-in's version resource of file version `fileVersion` ("" for none), naming itself
// `fileName` (as OriginalFilename and InternalName) of `product`.
ComponentVersion Resource(const char* fileVersion, const char* fileName = "vantu2011.exe",
                          const char* product = "Vantu") {
    ComponentVersion version;
    version.fileVersion = QString::fromLatin1(fileVersion);
    version.originalFilename = version.internalName = QString::fromLatin1(fileName);
    version.productName = QString::fromLatin1(product);
    return version;
}

// The component files of the suite: the stand-in program in several versions, signed with
// kolva-sign as the maker would, and signers whose files must never be installed.
struct Components : kolva::test::SignedComponents {
    Components() : SignedComponents(QStringLiteral(KOLVA_SIGN_TOOL)) {}

    // `text` appended to the stand-in with the version resource `version` (none without one),
    // signed; each one signed once.
    QByteArray SignedAs(const std::optional<ComponentVersion>& version, const char* text) {
        const QStringList key = version
                                    ? QStringList{version->fileVersion, version->originalFilename,
                                                  version->internalName, version->productName}
                                    : QStringList();
        QByteArray& file = signedAs[key.join(u'|').toUtf8() + '|' + text];
        if (file.isEmpty())
            file = Sign(Content(version ? WithVersion(*version) : WithoutVersion(), text),
                        publisher());
        return file;
    }
    QHash<QByteArray, QByteArray> signedAs;

    TestIdentity stranger = kolva::test::Issue(root(), QStringLiteral("Someone Else"));
    TestIdentity selfSigned = kolva::test::MakeRoot(QStringLiteral("tamsolve"));
    QByteArray v1 = Signed("versie 1");
    QByteArray v2 = Signed("versie 2, groter");
    QByteArray legacy = SignedAs(Resource("1.0.0.0", "vantu2006.exe"), "versie 2006, de nieuwste");
};

class VantuCheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { files_ = new Components; }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override {
        previousLogFolder_ = TDebug::LogFolder();
        TDebug::setLogFolder(logs_.path() + u'/');
        SetSetting(QStringLiteral("UpdateServer"), server_.baseUrl());
        SetSetting(QStringLiteral("ComponentTrustAnchors"), files_->anchors());
        server_.setAnswer(HttpAnswer::Status(404, "Not Found"));
        server_.setAnswerFor(kVersion, Serve("2011\r\n"));
    }
    void TearDown() override { TDebug::setLogFolder(previousLogFolder_); }

    static void SetSetting(const QString& name, const QString& value) {
        TRegistry reg;
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        reg.WriteString(name, value);
    }

    QString File(const QString& name) const { return install_.filePath(name); }
    std::optional<QByteArray> Content(const QString& name) const {
        if (!QFile::exists(File(name)))
            return std::nullopt;
        return ReadFile(File(name));
    }
    void Install(const QString& name, const QByteArray& bytes) const {
        WriteFile(File(name), bytes);
        QFile::setPermissions(File(name), QFile::permissions(File(name)) | QFile::ExeOwner);
    }

    int Check(TVantuRunner runner = TVantuRunner::vrLoader) {
        VantuTesterT tester;
        tester.setProgramFolder(install_.path());
        tester.setRunner(runner);
        tester.setOnStatus([this](QObject*, const String& msg) { statuses_.append(msg); });
        const int value = tester.CheckVantuVersion(true);
        outcome_ = tester.Outcome();
        return value;
    }

    // The starts the stand-in recorded: "<file>|<arguments>|State=<n>|Params=<text>".
    QStringList Runs() const {
        const QString text = QString::fromUtf8(ReadFile(record_));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

    QString Log() const { return rtl::FromAnsi(ReadFile(TDebug::LogFileName())); }

    // An empty program folder, no recorded starts and an empty log, for the next case of a table.
    void StartAfresh() {
        QFile::remove(record_);
        QFile::remove(TDebug::LogFileName());
        QDir(install_.path()).removeRecursively();
        QDir().mkpath(install_.path());
    }

    void ExpectRegistryReset() {
        EXPECT_EQ(VantuSettings()->StartFlag(), stNoFlag);
        EXPECT_EQ(VantuSettings()->Params(), QString());
    }

    static inline Components* files_ = nullptr;
    kolva::test::TempRegistry registry_;
    QTemporaryDir logs_;
    QString previousLogFolder_;
    QTemporaryDir install_;
    QTemporaryDir records_;
    QString record_ = records_.filePath(QStringLiteral("runs.txt"));
    ScopedEnv recordEnv_{"KOLVA_COMPONENT_RECORD", record_.toLocal8Bit()};
    LoopbackHttpServer server_;
    QStringList statuses_;
    TVantuOutcome outcome_ = TVantuOutcome::voNotDownloaded;
};

TEST_F(VantuCheckerTest, AComponentOfTheServersSizeIsStartedWithAuto) {
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->v1));

    EXPECT_EQ(Check(), 2);
    EXPECT_EQ(statuses_, QStringList{QString()});
    EXPECT_EQ(Runs(), QStringList{QStringLiteral("vantu2011.exe|/AUTO|State=1|Params=/AUTO")});
    EXPECT_EQ(server_.requests(), QList<QByteArray>{"HEAD " + kCurrent});
    ExpectRegistryReset();
}

TEST_F(VantuCheckerTest, ANewerComponentIsDownloadedVerifiedAndStartedWithInit) {
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->v2));

    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(statuses_, (QStringList{VantuTesterT::DownloadText, QString()}));
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v2);
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe.bak")), files_->v1);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2011.tmp"))));
    EXPECT_EQ(Runs(),
              QStringList{QStringLiteral("vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")});
    ExpectRegistryReset();
}

// The version file is a probe: only its first bytes are read, so one without end does not hold
// up the download.
TEST_F(VantuCheckerTest, AVersionFileWithoutEndIsOnlyProbed) {
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kVersion, HttpAnswer::Make(HttpAnswer::Mode::Endless));
    server_.setAnswerFor(kCurrent, Serve(files_->v2));

    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v2);
}

TEST_F(VantuCheckerTest, ALegacyInstallationGetsTheCurrentComponentBesideIt) {
    Install(QStringLiteral("vantu2006.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->v2));
    server_.setAnswerFor(kLegacy, Serve(files_->legacy));

    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v2);
    EXPECT_EQ(Content(QStringLiteral("vantu2006.exe")), files_->legacy);
    EXPECT_EQ(Content(QStringLiteral("vantu2006.exe.bak")), files_->v1);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2006.tmp"))));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2011.tmp"))));
    EXPECT_EQ(Runs(),
              QStringList{QStringLiteral("vantu2006.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")});
}

// Without an installed file there is nothing to back up: the verified download is put in place.
// A first installation gets the current generation only.
TEST_F(VantuCheckerTest, AFirstInstallationGetsTheCurrentComponentAlone) {
    server_.setAnswerFor(kCurrent, Serve(files_->v2));
    server_.setAnswerFor(kLegacy, Serve(files_->legacy));

    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("vantu2011.exe")});
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v2);
    EXPECT_EQ(Runs(),
              QStringList{QStringLiteral("vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")});
    for (const QByteArray& request : server_.requests())
        EXPECT_FALSE(request.contains("vantu2006")) << request.constData();
}

// A check that fetched nothing runs the installed component as it is, whether the download was
// switched off or the server failed, refused or stalled before any download began.
TEST_F(VantuCheckerTest, WithoutADownloadTheInstalledComponentIsStartedWithAuto) {
    const HttpAnswer silent = HttpAnswer::Make(HttpAnswer::Mode::Silent);
    const struct {
        const char* name;
        bool marker;
        std::optional<HttpAnswer> version;   // none: the server refuses connections
        std::optional<HttpAnswer> component; // none: the newer component
        TVantuOutcome outcome;
        bool downloadText; // the status text of a download was shown
    } cases[] = {
        {"NoVantuUpdate.txt", true, Serve("2011"), {}, TVantuOutcome::voNotDownloaded, false},
        {"version file missing",
         false,
         HttpAnswer::Status(404, "Not Found"),
         {},
         TVantuOutcome::voNoServer,
         true},
        {"server unreachable", false, std::nullopt, {}, TVantuOutcome::voNoServer, true},
        {"size check stalls", false, Serve("2011"), silent, TVantuOutcome::voNoServer, false},
        {"version file stalls", false, silent, {}, TVantuOutcome::voNoServer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(record_);
        statuses_.clear();
        Install(QStringLiteral("vantu2011.exe"), files_->v1);
        QFile::remove(File(QStringLiteral("NoVantuUpdate.txt")));
        if (c.marker)
            WriteFile(File(QStringLiteral("NoVantuUpdate.txt")), "");
        server_.setAnswerFor(kCurrent, c.component.value_or(Serve(files_->v2)));
        if (c.version)
            server_.setAnswerFor(kVersion, *c.version);
        SetSetting(
            QStringLiteral("UpdateServer"),
            c.version
                ? server_.baseUrl()
                : QStringLiteral("http://127.0.0.1:%1").arg(kolva::test::UnusedLoopbackPort()));

        EXPECT_EQ(Check(), 3);
        EXPECT_EQ(outcome_, c.outcome);
        const QStringList expected = c.downloadText
                                         ? QStringList{VantuTesterT::DownloadText, QString()}
                                         : QStringList{QString()};
        EXPECT_EQ(statuses_, expected);
        EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v1);
        EXPECT_EQ(Runs(), QStringList{QStringLiteral("vantu2011.exe|/AUTO|State=1|Params=/AUTO")});
        server_.dropConnections();
    }
}

// Whatever goes wrong with the download, nothing unverified is kept or run and the installed
// component stays as it was.
TEST_F(VantuCheckerTest, ABadDownloadIsDeletedAndNothingIsStarted) {
    QByteArray tampered = files_->v2;
    tampered[1000] = char(tampered[1000] ^ 0x01);
    const struct {
        const char* name;
        HttpAnswer answer;
    } cases[] = {
        {"404", HttpAnswer::Status(404, "Not Found")},
        {"stops mid-transfer",
         [] {
             HttpAnswer a = Serve(files_->v2);
             a.mode = HttpAnswer::Mode::CloseEarly;
             return a;
         }()},
        {"unsigned", Serve(files_->Content("versie 2, groter"))},
        {"self-signed", Serve(files_->Sign(files_->Content("versie 3"), files_->selfSigned))},
        {"another publisher", Serve(files_->Sign(files_->Content("versie 3"), files_->stranger))},
        {"changed after signing", Serve(tampered)},
        {"cut short", Serve(files_->v2.left(files_->v2.size() - 20))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(record_);
        Install(QStringLiteral("vantu2011.exe"), files_->v1);
        server_.setAnswerFor(kCurrent, c.answer);

        EXPECT_EQ(Check(), 0);
        EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v1);
        EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("vantu2011.exe")});
        EXPECT_EQ(VantuSettings()->StartFlag(), stNoFlag);
    }
}

TEST_F(VantuCheckerTest, ALegacyInstallationNeverGetsAnUnverifiedCurrentComponent) {
    Install(QStringLiteral("vantu2006.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->Content("versie 2, groter")));
    server_.setAnswerFor(kLegacy, Serve(files_->legacy));

    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("vantu2006.exe")});
    EXPECT_EQ(Content(QStringLiteral("vantu2006.exe")), files_->v1);
}

// A folder or component that another user could change is neither updated nor run: whatever was
// put there would run with this user's rights.
TEST_F(VantuCheckerTest, AnUntrustedPlaceIsNeitherUpdatedNorRun) {
    const struct {
        const char* name;
        std::function<void(const QString& folder)> spoil;
        const char* why; // the end of the log line
    } cases[] = {
        {"folder writable by all",
         [](const QString& folder) {
             QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther);
         },
         "is beschrijfbaar voor de groep of voor iedereen"},
        {"component writable by its group",
         [](const QString& folder) {
             const QString file = folder + QStringLiteral("/vantu2011.exe");
             QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteGroup);
         },
         "is beschrijfbaar voor de groep of voor iedereen"},
        {"component is a link",
         [this](const QString& folder) {
             const QString elsewhere = records_.filePath(QStringLiteral("elders.exe"));
             QFile::rename(folder + QStringLiteral("/vantu2011.exe"), elsewhere);
             QFile::link(elsewhere, folder + QStringLiteral("/vantu2011.exe"));
         },
         "is een symbolische koppeling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Install(QStringLiteral("vantu2011.exe"), files_->v1);
        server_.setAnswerFor(kCurrent, Serve(files_->v2));
        c.spoil(install_.path());
        const qsizetype asked = server_.requests().size();

        EXPECT_EQ(Check(), 0);
        EXPECT_EQ(outcome_, TVantuOutcome::voUntrusted);
        EXPECT_EQ(Runs(), QStringList());
        EXPECT_EQ(server_.requests().size(), asked) << "nothing is asked of the server";
        EXPECT_TRUE(Log().contains(QStringLiteral("Vantu wordt niet bijgewerkt en niet gestart: ")))
            << Log().toStdString();
        EXPECT_TRUE(Log().contains(QString::fromUtf8(c.why))) << Log().toStdString();
        QFile::setPermissions(install_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A component process that runs already: with nothing to start the check returns at once; after
// a start it waits for that process too.
TEST_F(VantuCheckerTest, TheCheckWaitsForEveryRunningComponentAfterAStart) {
    const QString running = File(QStringLiteral("other/Vantu.exe"));
    const QString hold = records_.filePath(QStringLiteral("hold"));
    Install(QStringLiteral("other/Vantu.exe"), files_->program());
    QProcess component;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KOLVA_COMPONENT_HOLD"), hold);
    const QString started = records_.filePath(QStringLiteral("other.txt"));
    environment.insert(QStringLiteral("KOLVA_COMPONENT_RECORD"), started);
    component.setProcessEnvironment(environment);
    component.start(running, {});
    ASSERT_TRUE(component.waitForStarted());
    while (!QFile::exists(started))
        QThread::msleep(10);

    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->Content("niet ondertekend")));
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(component.state(), QProcess::Running);

    // Released from inside the check's wait, which handles the application's events; the
    // user's stop before that does not end the wait.
    server_.setAnswerFor(kCurrent, Serve(files_->v1));
    VantuTesterT tester;
    tester.setProgramFolder(install_.path());
    QTimer::singleShot(100, &tester, [&tester] { tester.Cancel(); });
    QTimer::singleShot(600, [&] { WriteFile(hold, ""); });
    EXPECT_EQ(tester.CheckVantuVersion(true), 2);
    // Ended by now: gone, or a zombie that QProcess has not reaped yet.
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(component.processId()));
    EXPECT_TRUE(stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
        << stat.constData();
    component.waitForFinished(30000);
    EXPECT_EQ(Runs().size(), 1);
}

// Without a backup there is no way back, so there is no update: the old component stays and
// nothing is run.
TEST_F(VantuCheckerTest, AnUpdateWithoutABackupIsDropped) {
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    // A folder in the backup's place that cannot be removed, not even by root.
    WriteFile(File(QStringLiteral("vantu2011.exe.bak/inhoud.txt")), "bezet");
    server_.setAnswerFor(kCurrent, Serve(files_->v2));

    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v1);
    EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("vantu2011.exe")});
    EXPECT_EQ(Runs(), QStringList());
    EXPECT_TRUE(Log().contains(QStringLiteral("Kan geen reservekopie maken van %1: ")
                                   .arg(File(QStringLiteral("vantu2011.exe")))))
        << Log().toStdString();
}

// Only the file versions are compared, and only when the installed one has one; a download
// without a version resource does not name itself and is refused whatever is installed.
TEST_F(VantuCheckerTest, AnOlderComponentIsOnlyInstalledWhenDowngradesAreAllowed) {
    const char* const older = "oudere versie 1.9.0.0 dan de geïnstalleerde 1.10.0.0";
    const char* const noneOffered =
        "geen versie-informatie, de geïnstalleerde vantu2011.exe heeft versie 1.10.0.0";
    const struct {
        const char* name;
        const char* installed; // file versions; "" for no version resource
        const char* offered;
        const char* allowDowngrade; // the setting; null when absent
        const char* refusal;        // the log's reason after "geweigerd: "; null when it installs
    } cases[] = {
        {"older", "1.10.0.0", "1.9.0.0", nullptr, older},
        {"older, setting 0", "1.10.0.0", "1.9.0.0", "0", older},
        {"older, allowed", "1.10.0.0", "1.9.0.0", "1", nullptr},
        {"newer", "1.9.0.0", "1.10.0.0", nullptr, nullptr},
        {"same version", "1.10.0.0", "1.10.0.0", nullptr, nullptr},
        {"none offered", "1.10.0.0", "", nullptr, noneOffered},
        {"none offered, downgrades allowed", "1.10.0.0", "", "1", noneOffered},
        {"none installed: any version goes", "", "0.9.0.0", nullptr, nullptr},
        {"none either", "", "", nullptr,
         "geen versie-informatie die het bestand als vantu2011.exe van Vantu aanduidt"},
    };
    const QString download = server_.baseUrl() + QString::fromLatin1(kCurrent);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        TRegistry reg;
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        reg.DeleteValue(QStringLiteral("ComponentAllowDowngrade"));
        if (c.allowDowngrade)
            reg.WriteString(QStringLiteral("ComponentAllowDowngrade"),
                            QString::fromLatin1(c.allowDowngrade));
        const auto version = [](const char* fileVersion) {
            return *fileVersion ? std::optional(Resource(fileVersion)) : std::nullopt;
        };
        const QByteArray installed = files_->SignedAs(version(c.installed), "geinstalleerd");
        const QByteArray offered =
            files_->SignedAs(version(c.offered), "aangeboden, met een langere tekst");
        Install(QStringLiteral("vantu2011.exe"), installed);
        server_.setAnswerFor(kCurrent, Serve(offered));

        EXPECT_EQ(Check(), c.refusal ? 0 : 1);
        EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), c.refusal ? installed : offered);
        EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2011.tmp"))));
        EXPECT_EQ(Runs(), c.refusal ? QStringList()
                                    : QStringList{QStringLiteral(
                                          "vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")});
        if (c.refusal) {
            EXPECT_TRUE(Log().contains(QStringLiteral("Download %1 geweigerd: %2")
                                           .arg(download, QString::fromUtf8(c.refusal))))
                << Log().toStdString();
        } else {
            EXPECT_FALSE(Log().contains(QStringLiteral("geweigerd"))) << Log().toStdString();
        }
    }
}

// Every file the publisher signs passes the signature check; only the name and product its
// signed version resource gives it make it the component asked for. Whatever else is served
// under the component's name is refused: nothing of it is installed or run.
TEST_F(VantuCheckerTest, ADownloadIsOnlyInstalledAsTheComponentItNamesItself) {
    const ComponentVersion current = Resource("2.0.0.0");
    const ComponentVersion legacy = Resource("2.0.0.0", "vantu2006.exe");
    ComponentVersion internalNameOnly = current;
    internalNameOnly.originalFilename.clear();
    ComponentVersion originalFilenameFirst = legacy;
    originalFilenameFirst.internalName = current.internalName;
    const char* const legacyAsCurrent =
        "het noemt zich 'vantu2006.exe' in plaats van 'vantu2011.exe'";
    const struct {
        const char* name;
        const char* installedAs; // the installation's file, of version 1.0.0.0; null for none
        std::optional<ComponentVersion> servedAsCurrent; // none: without a version resource
        ComponentVersion servedAsLegacy;
        const QByteArray* refused; // the request whose download is refused; null: it installs
        const char* refusal;       // the log's reason after "geweigerd: "
    } cases[] = {
        {"the legacy file as the current one", "vantu2011.exe", legacy, legacy, &kCurrent,
         legacyAsCurrent},
        {"the same, in a legacy installation", "vantu2006.exe", legacy, legacy, &kCurrent,
         legacyAsCurrent},
        {"the current file as the legacy one", "vantu2006.exe", current, current, &kLegacy,
         "het noemt zich 'vantu2011.exe' in plaats van 'vantu2006.exe'"},
        {"another product", "vantu2011.exe", Resource("2.0.0.0", "vantu2011.exe", "Kolva"), legacy,
         &kCurrent, "product 'Kolva' in plaats van 'Vantu'"},
        {"OriginalFilename before InternalName", "vantu2011.exe", originalFilenameFirst, legacy,
         &kCurrent, legacyAsCurrent},
        {"none, one installed", "vantu2011.exe", std::nullopt, legacy, &kCurrent,
         "geen versie-informatie, de geïnstalleerde vantu2011.exe heeft versie 1.0.0.0"},
        {"none, nothing installed", nullptr, std::nullopt, legacy, &kCurrent,
         "geen versie-informatie die het bestand als vantu2011.exe van Vantu aanduidt"},
        {"its names in capitals", "vantu2011.exe", Resource("2.0.0.0", "VANTU2011.EXE", "VANTU"),
         legacy, nullptr, nullptr},
        {"InternalName alone", "vantu2011.exe", internalNameOnly, legacy, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        const QString installedAs = QString::fromLatin1(c.installedAs);
        QByteArray installed;
        if (c.installedAs) {
            installed = files_->SignedAs(Resource("1.0.0.0", c.installedAs), "geinstalleerd");
            Install(installedAs, installed);
        }
        const QByteArray offeredCurrent =
            files_->SignedAs(c.servedAsCurrent, "aangeboden als 2011");
        const QByteArray offeredLegacy = files_->SignedAs(c.servedAsLegacy, "aangeboden als 2006");
        server_.setAnswerFor(kCurrent, Serve(offeredCurrent));
        server_.setAnswerFor(kLegacy, Serve(offeredLegacy));

        const int value = Check();
        if (!c.refused) {
            EXPECT_EQ(value, 1);
            EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), offeredCurrent);
            EXPECT_EQ(Runs().size(), 1);
            continue;
        }
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(Runs().isEmpty());
        if (c.installedAs) {
            EXPECT_EQ(Content(installedAs), installed);
        }
        const QByteArray refused = c.refused == &kCurrent ? offeredCurrent : offeredLegacy;
        for (const QString& name : QDir(install_.path()).entryList(QDir::Files)) {
            EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
            EXPECT_NE(Content(name), refused) << name.toStdString();
        }
        EXPECT_TRUE(Log().contains(QStringLiteral("Download %1 geweigerd: %2")
                                       .arg(server_.baseUrl() + QString::fromLatin1(*c.refused),
                                            QString::fromUtf8(c.refusal))))
            << Log().toStdString();
    }
}

// The loader skips the core when the check raises; the component's bookkeeping in a user hive
// that cannot be written must not do that.
TEST_F(VantuCheckerTest, AReadOnlyUserHiveDoesNotStopTheCheck) {
    VantuSettings()->SetParams(QStringLiteral("/OUD"));
    const QString hive = registry_.path() + QStringLiteral("/user.hive");
    ASSERT_TRUE(QFile::exists(hive));
    ASSERT_TRUE(QFile::setPermissions(hive, QFile::ReadOwner | QFile::ReadGroup));
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->v2));

    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Runs(), QStringList{QStringLiteral("vantu2011.exe|/AUTO /INIT|State=0|Params=/OUD")});
    for (const char* name : {"State", "Params"})
        EXPECT_TRUE(Log().contains(
            QStringLiteral("Kan de instelling %1 niet schrijven: ").arg(QString::fromLatin1(name))))
            << Log().toStdString();
}

TEST_F(VantuCheckerTest, DownloadsOfAKilledCheckAreRemovedFirst) {
    Install(QStringLiteral("vantu2011.exe"), files_->v1);
    server_.setAnswerFor(kCurrent, Serve(files_->v1));
    const QStringList leftovers{File(QStringLiteral("vantu2011.tmp")),
                                File(QStringLiteral("vantu2006.tmp"))};
    for (const QString& leftover : leftovers)
        WriteFile(leftover, files_->v2.left(4096));

    EXPECT_EQ(Check(), 2);
    EXPECT_EQ(QDir(install_.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("vantu2011.exe")});
    for (const QString& leftover : leftovers)
        EXPECT_TRUE(Log().contains(
            QStringLiteral("Restant van een afgebroken download verwijderd: ") + leftover))
            << Log().toStdString();

    const QString before = Log();
    EXPECT_EQ(Check(), 2);
    EXPECT_FALSE(Log().mid(before.size()).contains(QStringLiteral("download verwijderd")));
}

// The user's stop reaches whichever request runs, on the main thread or on the download thread,
// and leaves nothing half-written. A stopped size check is a failed one: the installed component
// runs as it is. A stopped download installs and runs nothing.
TEST_F(VantuCheckerTest, AStopEndsTheRequestInProgress) {
    // Dripped, the headers take about 2 s (so the size check passes) and the file hours.
    HttpAnswer drip = Serve(files_->v2);
    drip.mode = HttpAnswer::Mode::Drip;
    drip.dripIntervalMs = 20;
    const struct {
        const char* name;
        HttpAnswer component;
        int stopAfterMs;
        int value;
        QStringList runs;
    } cases[] = {
        {"during the size check",
         HttpAnswer::Make(HttpAnswer::Mode::Silent),
         500,
         3,
         {QStringLiteral("vantu2011.exe|/AUTO|State=1|Params=/AUTO")}},
        {"during the download", drip, 5000, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Install(QStringLiteral("vantu2011.exe"), files_->v1);
        server_.setAnswerFor(kCurrent, c.component);
        VantuTesterT tester;
        tester.setProgramFolder(install_.path());
        QTimer::singleShot(c.stopAfterMs, &tester, [&tester] { tester.Cancel(); });

        EXPECT_EQ(tester.CheckVantuVersion(true), c.value);
        EXPECT_EQ(Content(QStringLiteral("vantu2011.exe")), files_->v1);
        EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2011.tmp"))));
        EXPECT_FALSE(QFile::exists(File(QStringLiteral("vantu2011.exe.bak"))));
        EXPECT_EQ(Runs(), c.runs);
        EXPECT_TRUE(Log().contains(QStringLiteral("Vantu-controle gestopt door de gebruiker")));
        server_.dropConnections();
    }
}

// The system service starts only a component it has just installed, and waits for that one
// process at most ComponentRunTimeout seconds; one that hangs is stopped.
TEST_F(VantuCheckerTest, TheServiceRunsOnlyWhatItInstalledAndWaitsWithABound) {
    const QString hold = records_.filePath(QStringLiteral("nooit"));
    const struct {
        const char* name;
        QByteArray served;
        bool hangs;
        int value;
        QStringList runs;
        const char* logged;
    } cases[] = {
        {"up to date", files_->v1, false, 2, {}, ""},
        {"installed",
         files_->v2,
         false,
         1,
         {QStringLiteral("vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")},
         ""},
        {"installed, hangs",
         files_->v2,
         true,
         1,
         {QStringLiteral("vantu2011.exe|/AUTO /INIT|State=1|Params=/AUTO /INIT")},
         "Vantu draaide na 1 seconden nog en is gestopt"},
    };
    SetSetting(QStringLiteral("ComponentRunTimeout"), QStringLiteral("1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Install(QStringLiteral("vantu2011.exe"), files_->v1);
        server_.setAnswerFor(kCurrent, Serve(c.served));
        const ScopedEnv holding("KOLVA_COMPONENT_HOLD",
                                c.hangs ? std::optional(hold.toLocal8Bit()) : std::nullopt);

        EXPECT_EQ(Check(TVantuRunner::vrService), c.value);
        // Written before the service returned: it waited for the component.
        EXPECT_EQ(Runs(), c.runs);
        EXPECT_TRUE(Log().contains(QString::fromUtf8(c.logged))) << Log().toStdString();
        ExpectRegistryReset();
    }
}

} // namespace
