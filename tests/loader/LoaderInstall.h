#pragma once
// A throw-away installation of the loader, run as a child process: <root>/EXE/ holds the
// program and the core, <root>/data/layout/Special/ the product name, and the registry hives
// and ODBC data sources live in folders of their own, so nothing of the machine leaks in.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace kolva::test {

// What one run of the loader left behind.
struct LoaderRun {
    bool finished = false;
    int exitCode = -1;
    QStringList log;    // the messages of Kolva.log, entry prefixes removed, header and the
                        // start entries skipped
    QStringList starts; // the start entries ("Start van Kolva.exe v..."), one per run
    QString logFile;    // where Kolva.log was found: beside the program or in the state folder
    QByteArray errors;  // standard error: a message box without a screen writes here
    QByteArray output;  // standard output
};

class LoaderInstall {
public:
    LoaderInstall();

    QString root() const { return dir_.path() + u'/'; }
    // The application folder, with a trailing "/".
    QString app() const { return root() + QStringLiteral("EXE/"); }
    // A folder outside the installation to run the program in.
    QString elsewhere() const { return root() + QStringLiteral("elsewhere/"); }

    // Copies `program` into the application folder as Kolva.exe (a copy, not a link: the
    // program finds its folder through /proc/self/exe).
    void installLoader(const QString& program);
    // Copies `program` into the application folder as KolvaCore.exe.
    void installCore(const QString& program);
    void writeLogo(const QByteArray& bytes);
    // Leaves the installation as a package would: the user who runs the loader can read it but
    // not write it, nor the registry hives. As root the loader then runs as "nobody"; as anyone
    // else the folders lose their write permission. Call it once everything is installed.
    void installForOrdinaryUser();
    // Undoes installForOrdinaryUser for the folders and the registry: their owner may write them
    // again and runs the programs from then on.
    void returnToOwner();
    // The user's state folder (XDG_STATE_HOME) of every run.
    QString stateFolder() const { return root() + QStringLiteral("state/"); }
    // Sets the loader setting `name` (a REG_SZ value under HKLM\SOFTWARE\tamsolve\kolva) in the
    // installation's registry.
    void setSetting(const QString& name, const QString& value) const;
    // Runs Kolva.exe with `arguments` in the folder `cwd`, without a display, `environment`
    // added to the environment and the variables named in `removed` taken out of it, and waits
    // for it to end (with a generous bound).
    LoaderRun run(const QStringList& arguments, const QString& cwd,
                  const QProcessEnvironment& environment = {},
                  const QStringList& removed = {}) const;
    // The "cwd=..." lines the core stand-in wrote, one per start. The loader does not wait for
    // the core, so this waits (generously) until `expected` starts are on record.
    QStringList coreRuns(int expected) const;

private:
    QTemporaryDir dir_;
    bool ordinaryUser_ = false;
};

// The messages of a debug log: the 79-character prefix of every entry line removed, the two
// header lines skipped; the file is read as ANSI text.
QStringList LogMessages(const QByteArray& log);

} // namespace kolva::test
