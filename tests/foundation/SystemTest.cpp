#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"
#include "support/XvfbDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using kolva::test::ScopedEnv;

namespace {

// Puts the user's folders inside a temporary directory, so that expected paths can be written out
// in full and the real home folder plays no part.
class SystemPaths : public ::testing::Test {
protected:
    // Each variable covers a different rule: XDG_CONFIG_HOME has no value and gives the default
    // .config under HOME, XDG_DATA_HOME is absolute and is used, XDG_CACHE_HOME is relative and is
    // passed over for .cache, and TMPDIR already ends in a slash.
    SystemPaths()
        : home_("HOME", dir_.path().toLocal8Bit()), config_("XDG_CONFIG_HOME", QByteArray()),
          data_("XDG_DATA_HOME", (dir_.path() + u"/data"_s).toLocal8Bit()),
          cache_("XDG_CACHE_HOME", "relative/is/ignored"),
          temp_("TMPDIR", (dir_.path() + u"/tmp/"_s).toLocal8Bit()) {}

    QString home(const QString& rest = QString()) const { return dir_.path() + rest; }

    // Must stay the first member. Members are initialised in the order declared here, and the
    // variables below take their values from its path; they are also undone before the folder is
    // removed.
    QTemporaryDir dir_;
    kolva::test::TempRegistry registry_;
    ScopedEnv home_, config_, data_, cache_, temp_;
};

TEST_F(SystemPaths, EveryMemberFromItsLinuxCounterpart) {
    // The lines try the forms a value can take: $HOME at the start is replaced, an absolute path
    // is used as it is, and an escaped quote belongs to the name, so the templates folder is
    // called Sjablonen"x.
    kolva::test::WriteFile(home(u"/.config/user-dirs.dirs"_s),
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\n"
                           "XDG_DOCUMENTS_DIR=\"/srv/documenten\"\n"
                           "XDG_TEMPLATES_DIR=\"$HOME/Sjablonen\\\"x\"\n"
                           "XDG_MUSIC_DIR=relative\n");
    // Each answer ends in exactly one slash. Members without a counterpart on Linux, such as
    // SendTo or Cookies, get a folder of their own under kolva in the data folder, and some pairs,
    // such as StartMenu and Programs, share one.
    const std::pair<TSystemPath, QString> cases[] = {
        {TSystemPath::Desktop, home(u"/Bureaublad/"_s)},
        {TSystemPath::Personal, u"/srv/documenten/"_s},
        {TSystemPath::Templates, home(u"/Sjablonen\"x/"_s)},
        {TSystemPath::StartMenu, home(u"/data/applications/"_s)},
        {TSystemPath::Programs, home(u"/data/applications/"_s)},
        {TSystemPath::Startup, home(u"/.config/autostart/"_s)},
        {TSystemPath::AppData, home(u"/.config/"_s)},
        {TSystemPath::LocADat, home(u"/data/"_s)},
        {TSystemPath::Fonts, home(u"/data/fonts/"_s)},
        {TSystemPath::Cache, home(u"/.cache/"_s)},
        {TSystemPath::SendTo, home(u"/data/kolva/SendTo/"_s)},
        {TSystemPath::Recent, home(u"/data/kolva/Recent/"_s)},
        {TSystemPath::Favorites, home(u"/data/kolva/Favorites/"_s)},
        {TSystemPath::Cookies, home(u"/data/kolva/Cookies/"_s)},
        {TSystemPath::History, home(u"/data/kolva/History/"_s)},
        {TSystemPath::NetHood, home(u"/data/kolva/NetHood/"_s)},
        {TSystemPath::PrintHood, home(u"/data/kolva/PrintHood/"_s)},
        {TSystemPath::WindRoot, u"/usr/"_s},
        {TSystemPath::WindSys, u"/usr/bin/"_s},
        {TSystemPath::TempPath, home(u"/tmp/"_s)}, // one trailing delimiter, not two
        {TSystemPath::RootDir, u"/"_s},
        {TSystemPath::ProgFiles, u"/opt/"_s},
        {TSystemPath::ComFiles, u"/usr/share/"_s},
        {TSystemPath::ConfigPath, u"/etc/"_s},
        {TSystemPath::DevicePath, u"/usr/lib/modules/"_s},
        {TSystemPath::MediaPath, u"/usr/share/sounds/"_s},
        {TSystemPath::WallPaper, u"/usr/share/backgrounds/"_s},
        {TSystemPath::DesktopAll, u"/etc/skel/Desktop/"_s},
        {TSystemPath::StartMenuAll, u"/usr/share/applications/"_s},
        {TSystemPath::ProgramsAll, u"/usr/share/applications/"_s},
        {TSystemPath::StartupAll, u"/etc/xdg/autostart/"_s},
        {TSystemPath::FavoritesAll, u"/usr/local/share/kolva/Favorites/"_s},
    };
    // A reminder for whoever adds or removes a member: the table has to be kept complete by hand.
    ASSERT_EQ(std::size(cases), 32u);
    for (const auto& [member, folder] : cases)
        EXPECT_EQ(TUtility::GetSystemPath(member), folder) << int(member);
}

// There is no user-dirs.dirs in this test. The desktop then has a folder of its own name, while
// the other two fall back to the home folder itself.
TEST_F(SystemPaths, UserDirectoriesDefaultAsXdgUserDirAnswers) {
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::Desktop), home(u"/Desktop/"_s));
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::Personal), home(u"/"_s));
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::Templates), home(u"/"_s));
}

TEST_F(SystemPaths, MachineHiveValuesTakeThePlaceOfTheDefaults) {
    TRegistry machine;
    machine.setRootKey(HKEY_LOCAL_MACHINE);
    // The true asks for the key to be created. The second OpenKey has no leading backslash, so it
    // opens its path below this key.
    ASSERT_TRUE(machine.OpenKey(u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"_s, true));
    // Written without a closing slash, while the desktop value further down has one: the answer
    // must have exactly one in both cases.
    machine.WriteString(u"ProgramFilesDir"_s, u"/srv/programs"_s);
    machine.WriteString(u"MediaPath"_s, QString()); // present but empty
    machine.WriteInteger(u"ConfigPath"_s, 7);       // not text
    ASSERT_TRUE(machine.OpenKey(u"Explorer\\Shell Folders"_s, true));
    machine.WriteString(u"Common Desktop"_s, u"/srv/desktop/"_s);

    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::ProgFiles), u"/srv/programs/"_s);
    // A value that exists wins even when it is of no use. Both the empty text and the number read
    // as empty, and the added slash turns that into "/"; only a value that is absent, like the one
    // for ComFiles, leads to the default.
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::MediaPath), u"/"_s);
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::ConfigPath), u"/"_s);
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::DesktopAll), u"/srv/desktop/"_s);
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::ComFiles), u"/usr/share/"_s);
}

TEST_F(SystemPaths, TheUserFoldersKeyIsAReadOnlyView) {
    TRegistry user;
    // The key is opened without asking for its creation and nothing was written to it, yet it
    // answers: the values are worked out from the user's folders. Names are matched without regard
    // to case, and these values carry no closing slash, unlike GetSystemPath.
    ASSERT_TRUE(user.OpenKey(
        u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s, false));
    EXPECT_EQ(user.ReadString(u"DESKTOP"_s), home(u"/Desktop"_s));
    EXPECT_EQ(user.ReadString(u"My Pictures"_s), home());
    // A write has to fail loudly, since a value that was accepted and then ignored would mislead
    // the caller. The check after it shows that the folder did not change.
    EXPECT_THROW(user.WriteString(u"Desktop"_s, u"/elsewhere"_s), ERegistryException);
    EXPECT_EQ(TUtility::GetSystemPath(TSystemPath::Desktop), home(u"/Desktop/"_s));
}

TEST(Identity, UserNameInUpperCaseAsciiLetters) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    QString expected = QString::fromLocal8Bit(entry->pw_name);
    // Only a to z are raised, by the fixed distance of 32 between the cases in ASCII. An é stays
    // as it is, where toUpper would change it and make the comparison fail.
    for (QChar& c : expected)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    EXPECT_EQ(TUtility::GetCurrentUsername(), expected);
}

TEST(Identity, DomainIsTheHostsNisOrDnsDomain) {
    char nis[256] = {};
    // Linux answers "(none)" when no NIS domain is set, so that text counts as no domain and must
    // not be passed on as a name.
    getdomainname(nis, sizeof nis - 1);
    const QString domain = TUtility::GetCurrentDomain();
    EXPECT_NE(domain, u"(none)"_s);
    if (nis[0] && qstrcmp(nis, "(none)") != 0) {
        EXPECT_EQ(domain, QString::fromLocal8Bit(nis));
    } else {
        // What hostname -d answers, without its trailing dot.
        QProcess hostname;
        hostname.start(u"hostname"_s, {u"-d"_s});
        // If the command is missing, hangs or fails there is nothing to compare with, and only the
        // check for stray dots remains.
        if (hostname.waitForFinished(30000) && hostname.exitCode() == 0) {
            EXPECT_EQ(domain, QString::fromLocal8Bit(hostname.readAllStandardOutput()).trimmed());
        }
        EXPECT_FALSE(domain.startsWith(u'.') || domain.endsWith(u'.'));
    }
}

// Names its unit in the class information and has one method of its own that returns a value; both
// are read through Qt's meta-object.
class TfrmMain : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Unit", "fMain")
public:
    Q_INVOKABLE int Height() const { return 1; }
};

// Adds no class information and no method, to show what is taken from the parent and what is not.
class TfrmChild : public TfrmMain {
    Q_OBJECT
};

// Has a method that returns nothing and no unit name, the opposite of TfrmMain on both counts.
class TPlain : public QObject {
    Q_OBJECT
public slots:
    void Refresh() {}
};

TEST(Identity, UnitNamesFromTheClassesOwnRecord) {
    TfrmMain main;
    TfrmChild child;
    TPlain plain;
    QObject bare;
    EXPECT_EQ(TUtility::GetUnitName(&main), u"fMain.cpp"_s);
    // Qt's own lookup of class information also searches the parents, so the unit found must be
    // checked to belong to the class itself. For the method name the parent does count, because
    // that is where the method was declared.
    EXPECT_EQ(TUtility::GetUnitName(&child), u"<unknown>.cpp"_s); // declared elsewhere
    EXPECT_EQ(TUtility::GetUnitName(&plain), u"<unknown>.cpp"_s);
    EXPECT_EQ(TUtility::GetUnitName(nullptr), u"<unknown>.cpp"_s);

    EXPECT_EQ(TUtility::GetMethodName(&main), u"fMain.cpp"_s);
    EXPECT_EQ(TUtility::GetMethodName(&child), u"fMain.cpp"_s); // the method is fMain's
    EXPECT_EQ(TUtility::GetMethodName(&plain), u"<unknown>"_s);
    EXPECT_EQ(TUtility::GetMethodName(nullptr), u"<unknown>"_s);
    // The return type decides: Height returns an int and makes a Function, Refresh returns void
    // and makes a Procedure.
    EXPECT_EQ(TUtility::GetMethodType(&main), u"Function"_s);
    EXPECT_EQ(TUtility::GetMethodType(&plain), u"Procedure"_s);
    EXPECT_EQ(TUtility::GetMethodType(nullptr), u"<unknown>"_s);
}

TEST(UserIdleTime, CountsAcrossOneWrapOfTheTickCounter) {
    // After a wrap the time is what was left up to 4294967295 plus the new count: 295 + 100 = 395.
    // Plain unsigned subtraction would give 396, and 1 instead of 0 in the fourth case, so it
    // can't simply take the place of this rule.
    const std::tuple<quint32, quint32, quint32> cases[] = {
        {100, 4294967000u, 395},       {5000, 1000, 4000}, {7, 7, 0}, {0, 4294967295u, 0},
        {4294967295u, 0, 4294967295u},
    };
    for (const auto& [tick, last, idle] : cases)
        EXPECT_EQ(foundation::detail::IdleMilliseconds(tick, last), idle) << tick << " " << last;
}

TEST(UserIdleTime, StartsAgainAtTheProgramsOwnInput) {
    // Without a display there is no X server to ask, which leaves the program's own input as the
    // only source.
    ScopedEnv noDisplay("DISPLAY", QByteArray());
    QWidget widget;
    QThread::msleep(60);
    EXPECT_GE(TUtility::UserIdleTime(), 60u);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    // sendEvent delivers the key before it returns, so no event loop has to run for the counter to
    // start again.
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_LT(TUtility::UserIdleTime(), 60u * 1000);
    const quint32 right = TUtility::UserIdleTime();
    QThread::msleep(30);
    // The sleep lasts at least 30 ms and no input comes in between, so the time must have grown by
    // at least that much.
    EXPECT_GE(TUtility::UserIdleTime(), right + 30);
}

TEST(UserIdleTime, ADisplayThatDoesNotAnswerFallsBackToTheProgramsInput) {
    QWidget widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    QCoreApplication::sendEvent(&widget, &press);
    QThread::msleep(60);
    // Set only after the key press and the sleep, so the answer has to come from the program's own
    // input: at least the 60 ms slept, and not an error value or a huge number.
    ScopedEnv nowhere("DISPLAY", ":4321");
    const quint32 idle = TUtility::UserIdleTime();
    EXPECT_GE(idle, 60u);
    EXPECT_LT(idle, 60u * 1000);
}

TEST(UserIdleTime, AsksTheXServerWhereOneAnswers) {
    const kolva::test::XvfbDisplay server;
    if (!server.available())
        GTEST_SKIP() << "no Xvfb here";

    // The server has seen no input since it started; the program's own last input lies further
    // back than the server's start, so any answer below that comes from the server.
    QThread::msleep(600);
    // Read first, and with the display out of the way. Without new input this number only grows,
    // so a fallback to it later would give at least `own` and fail the comparison.
    quint32 own = 0;
    {
        ScopedEnv noDisplay("DISPLAY", QByteArray());
        own = TUtility::UserIdleTime();
    }
    ScopedEnv onDisplay("DISPLAY", server.display());
    const quint32 idle = TUtility::UserIdleTime();
    EXPECT_LT(idle, own);
}

TEST(IsDEPEnabled, TheStackIsNotExecutableHereAndTheHandlerGoesAway) {
    struct sigaction before {};
    // With a null new action sigaction changes nothing and only reports the handler in force.
    sigaction(SIGSEGV, nullptr, &before);
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_TRUE(TUtility::IsDEPEnabled());
#endif
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    // The flag tells which form of handler is installed. On Linux both forms share the same
    // storage, so comparing the one pointer covers either of them.
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction),
              reinterpret_cast<void*>(before.sa_sigaction));

    // Several threads at once each get the same answer.
    std::vector<std::future<bool>> probes;
    // launch::async makes each probe run on a thread of its own; the default could postpone them
    // to get(), one after another. A signal handler belongs to the whole process, so overlapping
    // probes could disturb each other.
    for (int i = 0; i < 4; ++i)
        probes.push_back(std::async(std::launch::async, [] { return TUtility::IsDEPEnabled(); }));
    for (auto& probe : probes)
        EXPECT_EQ(probe.get(), TUtility::IsDEPEnabled());
}

// Gives these tests a log of their own, so that a count of its entries sees only what CheckDEP
// wrote.
class DepLog : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = TDebug::LogFolder();
        TDebug::setLogFolder(dir_.path());
    }
    void TearDown() override { TDebug::setLogFolder(previous_); }
    // Needs an existing log: its first two lines are the header and are left out, which makes
    // index 0 the first entry.
    QList<QByteArray> entries() const {
        QList<QByteArray> lines = kolva::test::ReadFile(TDebug::LogFileName()).split('\n');
        lines.removeLast();
        return lines.mid(2); // below the header
    }
    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(DepLog, CheckDepWithoutHaltLogsOneEntry) {
    TUtility::CheckDEP(false);
    // Where the stack can be executed there is nothing to report, and then not even the log file
    // is made.
    if (!TUtility::IsDEPEnabled()) {
        EXPECT_FALSE(QFile::exists(TDebug::LogFileName()));
        return;
    }
    const QList<QByteArray> l = entries();
    ASSERT_EQ(l.size(), 1);
    EXPECT_TRUE(l[0].endsWith("[AppInit                  ] DEP is enabled on this machine!\r"));
}

TEST_F(DepLog, CheckDepWithHaltWarnsThenEndsTheProgram) {
    if (!TUtility::IsDEPEnabled())
        GTEST_SKIP() << "no DEP on this machine";
    // This call ends the program, so it can't be made in the test process without taking the other
    // tests along.
    QProcess checker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the helper finds no screen, so the warning comes out on standard
    // error, where the test can read it, and no dialog waits for a click.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    checker.setProcessEnvironment(env);
    const QString program = kolva::test::HelperProgram(u"dep_checker"_s);
    // The folder is passed as an argument because the setting made in SetUp holds for this process
    // only.
    checker.start(program, {dir_.path()});
    ASSERT_TRUE(checker.waitForFinished(120000));
    // Ending here is an orderly exit with code 0, not a crash or an error status.
    EXPECT_EQ(checker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(checker.exitCode(), 0);
    EXPECT_EQ(checker.readAllStandardOutput(), QByteArray()); // it did not go on
    const QString shown = QString::fromLocal8Bit(checker.readAllStandardError());
    EXPECT_TRUE(shown.contains(u"Warning\n"_s + foundation::detail::DepWarningText(program)))
        << shown.toStdString();
    // The helper's log is named after its own program. The last, empty piece is kept here, which
    // does no harm: index 2 is the first line below the header.
    const QList<QByteArray> lines =
        kolva::test::ReadFile(dir_.path() + u"/dep_checker.log"_s).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith("[AppInit                  ] DEP is enabled on this machine!\r"));
}

TEST(DepWarningText, NamesTheProgramInQuotes) {
    // The blank before the first line break is part of the text, and the path stands in quotes on
    // a line of its own.
    EXPECT_EQ(foundation::detail::DepWarningText(u"/opt/kolva/Kolva"_s),
              u"DEP is enabled on this machine. \r\n\r\nPlease exclude this executable from "
              u"this protection!\r\n\"/opt/kolva/Kolva\""_s);
}

} // namespace

#include "SystemTest.moc"
