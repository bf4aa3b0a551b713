/*
 * Starts real processes through ShellExecute, ShellExecuteEx and ChildProcess and checks what
 * reached them. One helper, os-record, is linked into a temporary folder under the names a test
 * needs; the started copy writes its folder and arguments to a single record file, which record()
 * waits for, parses and removes. The fixture points both KOLVA_RECORD_FILE and PATH into that
 * folder. Because the record file is shared, a successful start of os-record has to be followed by
 * record() before the next one, and tests of failing starts end by checking that the file does not
 * exist.
 */
#include "platform/os/Shell.h"

#include "platform/os/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace os;
using kolva::test::HelperProgram;
using kolva::test::ScopedEnv;

namespace {

// What os-record found when it was started.
struct Record {
    // First field of the record file; the fields after it make up argv, with the program's own
    // name at index 0.
    QString folder;
    QStringList argv;
};

// Checks before each sleep, so a condition that already holds costs no delay; 3000 rounds of 10 ms
// give the bound.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) { // a generous bound: half a minute
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}

// The current folder belongs to the whole process, so it is put back on leaving the scope, also
// when an ASSERT returns from the test early.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

class Shell : public ::testing::Test {
protected:
    Shell()
        : recordFile_(dir_.filePath(QStringLiteral("record"))),
          recordEnv_("KOLVA_RECORD_FILE", QFile::encodeName(recordFile_)),
          // Only our stand-ins are found along PATH, unless a test says otherwise.
          pathEnv_("PATH", QFile::encodeName(path("bin"))) {
        // PATH already names this folder by now; it only has to exist before something is linked
        // into it or searched for.
        QDir().mkpath(path("bin"));
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Places os-record at `name` (under the test folder), as a program or a stand-in.
    QString install(const char* name) const {
        // A link rather than a copy: argv[0] then tells which of several links was started.
        // QFile::link does not overwrite, so installing the same name twice in one test fails the
        // expectation below.
        const QString target = path(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_TRUE(QFile::link(HelperProgram("os-record"), target));
        return target;
    }

    // Blocks until the child has written its record, so a return without a failure also shows that
    // the child got as far as running.
    Record record() const {
        EXPECT_TRUE(Eventually([&] { return QFileInfo::exists(recordFile_); }))
            << "the child never wrote " << recordFile_.toStdString();
        // Fields are separated by NUL, which cannot occur in a path or an argument. For example
        // "/w\0/p\0a\0" splits into "/w", "/p", "a" and an empty part.
        QList<QByteArray> parts = kolva::test::ReadFile(recordFile_).split('\0');
        // Removed at once, so that the next call waits for the next process instead of reading
        // this record again.
        QFile::remove(recordFile_);
        Record r;
        // Only one empty part is dropped, the one after the final NUL. An empty last argument
        // leaves two of them, and the first is kept as that argument.
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        if (!parts.isEmpty())
            r.folder = QString::fromUtf8(parts.takeFirst());
        for (const QByteArray& argument : parts)
            r.argv.append(QString::fromUtf8(argument));
        return r;
    }

    // Declaration order matters: recordFile_ and both environment guards are initialised from
    // dir_. Destruction runs the other way, so the guards end before the folder is removed.
    QTemporaryDir dir_;
    QString recordFile_;
    ScopedEnv recordEnv_;
    ScopedEnv pathEnv_;
};

// Resolves links, so that two spellings of one folder compare equal, for instance when the
// temporary folder is itself reached through a link. The folder must exist: a missing one gives an
// empty string.
QString Canonical(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// The two ways a bare program name is started: the shell's and the process control's.
enum class Way { Shell, ProcessControl };

// Starts `name` without arguments in `folder`; 0 when started, else the code of why not (a
// missing program is 2 either way).
quint32 StartByName(Way way, const QString& name, const QString& folder, ChildProcess& child) {
    if (way == Way::Shell) {
        // The shell looks in `folder` before PATH, while FindProgram below is not given the
        // folder. The two ways can therefore only agree on a name that is absent from `folder`.
        const quintptr result = ShellExecuteEx(QString(), name, QString(), folder, 5, child);
        // Results above 32 mean started and become 0; a failure such as 2 is passed on as it is,
        // which makes it comparable with the codes of the other way.
        return result > 32 ? 0 : quint32(result);
    }
    QByteArray program;
    // Any code but 0 ends the attempt here, leaving `child` as the caller made it.
    if (const quint32 code = FindProgram(name, program))
        return code;
    SpawnOptions options;
    options.workingFolder = QFile::encodeName(folder);
    return ChildProcess::Spawn(program, {}, options, child);
}

} // namespace

TEST(CommandLine, SplitsByTheWindowsRules) {
    // Backslashes count only before a quote: three give one backslash and a literal quote, four
    // give two backslashes and a quote that opens or closes. A doubled quote inside quotes is one
    // literal quote and the quoting goes on, so a"b"" c d is the single argument ab" c d. In
    // "C:\Program Files\" y the last backslash escapes the quote, so the argument runs to the end
    // of the line.
    const struct {
        const char* line;
        QStringList arguments;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"/AUTO /INIT", {"/AUTO", "/INIT"}},
        {R"("a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {R"(ab"c)", R"(\)", "d"}},
        {R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(a"b"" c d)", {R"(ab" c d)"}},
        {R"("" x "")", {"", "x", ""}},
        {R"(C:\Program Files\x "C:\Program Files\" y)",
         {R"(C:\Program)", R"(Files\x)", R"(C:\Program Files" y)"}},
        {R"(trailing\\)", {R"(trailing\\)"}},
        {R"("unclosed  quote)", {"unclosed  quote"}},
        {"tab\tseparated\t\"in\tquotes\"", {"tab", "separated", "in\tquotes"}},
        {"é ü", {"é", "ü"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.arguments) << c.line;
}

TEST_F(Shell, StartsAProgramDirectlyWithItsArgumentsInTheFolder) {
    // The space in the name shows that the file is taken whole and not split like the argument
    // line.
    const QString program = install("prog/kolva core");
    const QString folder = path("work");
    QDir().mkpath(folder);
    // No command interpreter takes part: single quotes stay in the argument, and $HOME;ls arrives
    // unexpanded as one argument.
    EXPECT_EQ(ShellExecute(QStringLiteral("open"), program,
                           QStringLiteral(R"(/AUTO "two words" 'single' $HOME;ls a\"b)"), folder,
                           5),
              ShellResult::Started);
    const Record r = record();
    EXPECT_EQ(Canonical(r.folder), Canonical(folder));
    EXPECT_EQ(r.argv,
              (QStringList{program, "/AUTO", "two words", "'single'", "$HOME;ls", R"(a"b)"}));
}

TEST_F(Shell, WithoutAFolderTheProgramRunsInTheCurrentOne) {
    const QString program = install("prog/x");
    // With an empty folder argument the child inherits this one.
    const CurrentFolder current(path("prog"));
    EXPECT_GT(ShellExecute(QString(), program, QString(), QString(), 5), 32u);
    const Record r = record();
    EXPECT_EQ(Canonical(r.folder), Canonical(path("prog")));
    EXPECT_EQ(r.argv, QStringList{program});
}

TEST_F(Shell, BareNamesAreFoundInTheFolderFirstThenAlongPath) {
    install("here/KolvaCore.exe");
    // The same name in both places, so argv[0] tells which of the two was chosen.
    install("bin/KolvaCore.exe");
    install("bin/only-on-path");
    {
        // Limited to this block, so that in the last case "here" is found because it was passed
        // and not because it is current.
        const CurrentFolder current(path("here"));
        EXPECT_EQ(ShellExecute(QStringLiteral("open"), QStringLiteral("KolvaCore.exe"), QString(),
                               QString(), 5),
                  ShellResult::Started);
        // value(0) gives an empty string when no arguments were recorded, so a failed start shows
        // as a mismatch and not as a crash.
        EXPECT_EQ(record().argv.value(0), QDir(path("here")).absoluteFilePath("KolvaCore.exe"));
        EXPECT_EQ(ShellExecute(QStringLiteral("open"), QStringLiteral("only-on-path"), QString(),
                               QString(), 5),
                  ShellResult::Started);
        EXPECT_EQ(record().argv.value(0), path("bin/only-on-path"));
    }
    // A given folder is where a bare name is looked for first.
    EXPECT_EQ(ShellExecute(QStringLiteral("open"), QStringLiteral("KolvaCore.exe"), QString(),
                           path("here"), 5),
              ShellResult::Started);
    EXPECT_EQ(record().argv.value(0), QDir(path("here")).absoluteFilePath("KolvaCore.exe"));
}

TEST_F(Shell, FailuresGiveTheShellsCodes) {
    QDir().mkpath(path("folder"));
    kolva::test::WriteFile(path("folder/notes.txt"), "tekst");
    kolva::test::WriteFile(path("folder/script"), "no interpreter line\n");
    // Executable but without an interpreter line, so the system finds no format to run it by; the
    // case below expects BadFormat.
    QFile::setPermissions(path("folder/script"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ExeOther);
    // A fifo with execute bits: the permissions alone do not make it a program, and AccessDenied
    // is expected.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("folder/fifo")).constData(), 0755), 0);
    const QString program = install("prog/p");
    // A missing last name gives FileNotFound; a missing folder on the way, or a file used as a
    // folder, gives PathNotFound, for the program and the working folder alike. Neither xdg-open
    // nor pkexec is installed in bin here, which is why documents end in NoAssociation and "runas"
    // on a program in AccessDenied.
    const struct {
        const char* verb;
        QString file;
        QString directory;
        quintptr result;
    } cases[] = {
        {"open", QStringLiteral("KolvaCore.exe"), path("folder"), ShellResult::FileNotFound},
        {"open", path("folder/missing.exe"), QString(), ShellResult::FileNotFound},
        {"open", QString(), QString(), ShellResult::FileNotFound},
        {"open", path("nofolder/p.exe"), QString(), ShellResult::PathNotFound},
        {"open", path("folder/notes.txt/p"), QString(), ShellResult::PathNotFound},
        {"open", program, path("nofolder"), ShellResult::PathNotFound},
        {"open", program, path("folder/notes.txt"), ShellResult::PathNotFound},
        {"open", path("folder/fifo"), QString(), ShellResult::AccessDenied},
        {"open", path("folder/script"), QString(), ShellResult::BadFormat},
        {"open", path("folder/notes.txt"), QString(), ShellResult::NoAssociation},
        {"open", path("folder"), QString(), ShellResult::NoAssociation},
        {"print", program, QString(), ShellResult::NoAssociation},
        {"runas", program, QString(), ShellResult::AccessDenied},
        {"runas", path("folder/notes.txt"), QString(), ShellResult::NoAssociation},
        {"runas", path("folder/missing.exe"), QString(), ShellResult::FileNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ShellExecute(QString::fromLatin1(c.verb), c.file, QStringLiteral("x"), c.directory, 5),
            c.result)
            << c.verb << " " << c.file.toStdString() << " in '" << c.directory.toStdString() << "'";
    EXPECT_FALSE(QFileInfo::exists(recordFile_));
}

TEST_F(Shell, DocumentsAndFoldersGoToTheDesktopsOpener) {
    // The test's bin folder is all of PATH, so this link is the opener that gets found.
    const QString opener = install("bin/xdg-open");
    kolva::test::WriteFile(path("docs/brief.pdf"), "%PDF");
    EXPECT_EQ(ShellExecute(QStringLiteral("open"), path("docs/brief.pdf"),
                           QStringLiteral("ignored"), QString(), 1),
              ShellResult::Started);
    EXPECT_EQ(record().argv, (QStringList{opener, path("docs/brief.pdf")}));
    // A relative document name is made absolute against the current folder before the opener gets
    // it.
    const CurrentFolder current(path("docs"));
    EXPECT_EQ(ShellExecute(QString(), QStringLiteral("brief.pdf"), QString(), QString(), 1),
              ShellResult::Started);
    EXPECT_EQ(record().argv.value(1), QDir(path("docs")).absoluteFilePath("brief.pdf"));
    EXPECT_EQ(ShellExecute(QString(), path("docs"), QString(), QString(), 1), ShellResult::Started);
    EXPECT_EQ(record().argv.value(1), path("docs"));
}

TEST_F(Shell, RunasGoesThroughPkexec) {
    const QString pkexec = install("bin/pkexec");
    const QString program = install("prog/setup.exe");
    // The mixed case of the verb shows that it is compared without regard to case. The argument
    // line is split first, so pkexec receives the program and each argument separately.
    EXPECT_EQ(ShellExecute(QStringLiteral("RunAs"), program, QStringLiteral("/AUTO /INIT"),
                           path("prog"), 1),
              ShellResult::Started);
    EXPECT_EQ(record().argv, (QStringList{pkexec, program, "/AUTO", "/INIT"}));
}

TEST_F(Shell, StartedProcessCanBeWaitedFor) {
    const QString program = install("prog/p");
    const QString release = path("release");
    {
        // Both variables are set before the start because the child gets its environment then. The
        // child stays alive until the file `release` appears.
        const ScopedEnv hold("KOLVA_RECORD_HOLD", QFile::encodeName(release));
        const ScopedEnv code("KOLVA_RECORD_EXIT", "7");
        ChildProcess process;
        EXPECT_FALSE(process.isValid());
        ASSERT_EQ(ShellExecuteEx(QString(), program, QString(), QString(), 5, process),
                  ShellResult::Started);
        ASSERT_TRUE(process.isValid());
        EXPECT_GT(process.processId(), 0);
        // Waits for the record, so the checks below meet a child that is running and held.
        record();
        // A timeout of 0 only asks; while the process runs the answer is false and the exit code
        // reads 259.
        EXPECT_FALSE(process.wait(0));
        EXPECT_EQ(process.exitCode(), 259);
        kolva::test::WriteFile(release, "");
        EXPECT_TRUE(process.wait(30000));
        EXPECT_EQ(process.exitCode(), 7);
    }
    ChildProcess failed;
    EXPECT_EQ(ShellExecuteEx(QString(), path("missing"), QString(), QString(), 5, failed),
              ShellResult::FileNotFound);
    EXPECT_FALSE(failed.isValid());
}

TEST_F(Shell, AProcessLetGoIsNotLeftAZombie) {
    const QString program = install("prog/p");
    const QString release = path("release");
    qint64 pid = 0;
    {
        const ScopedEnv hold("KOLVA_RECORD_HOLD", QFile::encodeName(release));
        ChildProcess process;
        ASSERT_EQ(ShellExecuteEx(QString(), program, QString(), QString(), 5, process),
                  ShellResult::Started);
        // Taken now, since the process object is gone by the time the id is needed.
        pid = process.processId();
        record();
    } // let go while it still runs
    kolva::test::WriteFile(release, "");
    // A process that ended but was not reaped keeps its entry under /proc, so the entry
    // disappearing shows that it was reaped although its ChildProcess is gone.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    EXPECT_TRUE(Eventually([&] { return !QFileInfo::exists(stat); }))
        << kolva::test::ReadFile(stat).toStdString();
}

TEST_F(Shell, BothWaysOfStartingSearchPathByOneRule) {
    install("bin/kolva-tool");
    install("here/kolva-here");
    QDir().mkpath(path("work"));
    // kolva-here exists only in this folder, so finding it would mean that an empty PATH entry was
    // read as the current folder.
    const CurrentFolder current(path("here"));
    // Empty entries stay empty, as path() would turn them into the test folder itself: {"none",
    // "", "bin"} becomes <dir>/none::<dir>/bin.
    const auto searchPath = [this](const QStringList& folders) {
        QStringList absolute;
        for (const QString& folder : folders)
            absolute.append(folder.isEmpty() ? folder : path(folder.toLatin1()));
        return std::optional(QFile::encodeName(absolute.join(u':')));
    };
    const struct {
        const char* what;
        // No value means that PATH is unset, which is a different case from an empty PATH.
        std::optional<QByteArray> path;
        QString name;
        quint32 started;
        const char* ranFrom; // os-record's copy, or none for a system program
        int exitCode;
    } cases[] = {
        {"a PATH folder", searchPath({"bin"}), "kolva-tool", 0, "bin/kolva-tool", 0},
        {"an empty entry between", searchPath({"none", "", "bin"}), "kolva-tool", 0,
         "bin/kolva-tool", 0},
        // An empty entry is never the current folder.
        {"an empty entry first", searchPath({"", "bin"}), "kolva-here", 2, nullptr, 0},
        {"an empty entry last", searchPath({"bin", ""}), "kolva-here", 2, nullptr, 0},
        {"an empty PATH", QByteArray(""), "kolva-here", 2, nullptr, 0},
        // Without PATH the system's default path, and only that, is searched.
        {"no PATH, own program", std::nullopt, "kolva-tool", 2, nullptr, 0},
        {"no PATH, system program", std::nullopt, "false", 0, nullptr, 1},
    };
    for (const auto& c : cases) {
        const ScopedEnv pathEnv("PATH", c.path);
        for (const Way way : {Way::Shell, Way::ProcessControl}) {
            const std::string label =
                std::string(c.what) + (way == Way::Shell ? " (shell)" : " (process control)");
            ChildProcess child;
            // The working folder "work" is left empty, so the shell's look in the given folder
            // finds nothing and both ways depend on PATH alone.
            ASSERT_EQ(StartByName(way, c.name, path("work"), child), c.started) << label;
            if (c.started != 0) {
                EXPECT_FALSE(child.isValid()) << label;
                continue;
            }
            EXPECT_TRUE(child.wait(30000)) << label;
            EXPECT_EQ(child.exitCode(), c.exitCode) << label;
            // The system's false writes no record, so waiting for one would run into the time
            // limit.
            if (c.ranFrom) {
                EXPECT_EQ(record().argv, QStringList{path(c.ranFrom)}) << label;
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(recordFile_));
}

TEST_F(Shell, HelpersAreNotTakenFromTheFolderThroughAnEmptyPathEntry) {
    install("work/xdg-open");
    install("work/pkexec");
    const QString program = install("work/setup");
    kolva::test::WriteFile(path("work/brief.pdf"), "%PDF");
    // PATH becomes :<dir>/bin: with an empty entry at either end, and bin holds neither helper.
    // The links in "work", the folder passed below, must not be picked up in their place.
    const ScopedEnv pathEnv("PATH", ':' + QFile::encodeName(path("bin")) + ':');
    EXPECT_EQ(ShellExecute(QString(), QStringLiteral("brief.pdf"), QString(), path("work"), 1),
              ShellResult::NoAssociation);
    EXPECT_EQ(ShellExecute(QStringLiteral("runas"), program, QString(), path("work"), 1),
              ShellResult::AccessDenied);
    EXPECT_FALSE(QFileInfo::exists(recordFile_));
}
