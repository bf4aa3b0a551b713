/*
 * Runs a private PostgreSQL server in a temporary folder for as long as the object lives. The
 * constructor finds the programs, creates a cluster, starts the server and creates the database,
 * in that order, and gives up at the first step that fails. Each program goes through command(),
 * which waits for it and leaves the error text in reason_. Clients reach the server through a Unix
 * socket in the same folder.
 */
#include "support/database/PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace kolva::test {

namespace {

// The folder of the newest installed server programs; empty when there are none.
QString ServerPrograms() {
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares as numbers, since as text "9" would come before "16". A folder name that is not a
    // number counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin =
            QStringLiteral("/usr/lib/postgresql/") + version + QStringLiteral("/bin");
        // A version folder may hold client programs only, so the presence of initdb decides.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

} // namespace

PostgresServer::PostgresServer(const QString& database) : database_(database) {
    bin_ = ServerPrograms();
    if (bin_.isEmpty()) {
        reason_ = QStringLiteral("no PostgreSQL server programs");
        return;
    }
    // The server refuses to run as root; root lends it the postgres account.
    if (geteuid() == 0) {
        // runuser is needed as well as the account, because command() uses it to switch users.
        const passwd* account = getpwnam("postgres");
        if (!account || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
            reason_ = QStringLiteral("running as root without a postgres account");
            return;
        }
        // initdb will run as postgres and must be able to create the data folder in here.
        if (chown(QFile::encodeName(dir_.path()).constData(), account->pw_uid, account->pw_gid) !=
            0) {
            reason_ = QStringLiteral("cannot hand the cluster folder to postgres");
            return;
        }
        // Has to be set before the first command(), or initdb would be started as root.
        asPostgres_ = true;
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    if (!command(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), User(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        return;
    // The empty listen_addresses turns TCP off, so the port serves only to name the socket in the
    // folder given by -k. -F skips fsync, which is acceptable for data that is thrown away.
    const QString options =
        QStringLiteral("-k %1 -p %2 -F -c listen_addresses=''").arg(dir_.path()).arg(Port());
    // -w makes pg_ctl return only when the server accepts connections. Its limit of 120 seconds
    // stays below the 180 that command() allows.
    if (!command(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("120"), QStringLiteral("-l"),
                  dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                  QStringLiteral("start")}))
        return;
    running_ = true;
    if (!command(QStringLiteral("createdb"),
                 {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QString::number(Port()),
                  QStringLiteral("-U"), User(), database_}))
        running_ = false;
}

PostgresServer::~PostgresServer() {
    // Goes by the server's pid file and not by running_, so a server whose createdb failed is
    // stopped too.
    if (bin_.isEmpty() || !QFileInfo::exists(dir_.filePath(QStringLiteral("data/postmaster.pid"))))
        return;
    // An immediate stop skips the orderly shutdown, as the cluster is about to be deleted. -w
    // waits for the end, so the server is gone before its folder.
    command(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PostgresServer::Run(const QString& sql) {
    return command(QStringLiteral("psql"),
                   {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"),
                    QString::number(Port()), QStringLiteral("-U"), User(), QStringLiteral("-d"),
                    database_, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-c"), sql});
}

bool PostgresServer::AddPasswordRole(const QString& role, const QString& password) {
    // Dollar quoting takes the password literally, so quotes in it need no doubling. The role is
    // not quoted and the server folds it to lower case, so pass a plain lower-case name.
    if (!Run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD $kolva$%2$kolva$").arg(role, password)))
        return false;
    QFile rules(dir_.filePath(QStringLiteral("data/pg_hba.conf")));
    if (!rules.open(QIODevice::ReadWrite)) {
        reason_ = QStringLiteral("cannot change pg_hba.conf: ") + rules.errorString();
        return false;
    }
    const QByteArray trusted = rules.readAll();
    rules.seek(0);
    // The first matching rule in pg_hba.conf decides, so the new one must precede the trusting
    // ones. The old text is written back behind it; the result is longer, so nothing stale remains
    // at the end.
    rules.write("local all " + role.toUtf8() + " scram-sha-256\n" + trusted);
    // Closing flushes the file, which must happen before the server is told to reload it.
    rules.close();
    if (!Run(QStringLiteral("SELECT pg_reload_conf()")))
        return false;
    // The server reads the rules again a moment later; until then the role is still trusted.
    const QStringList trial{QStringLiteral("-h"),      dir_.path(),
                            QStringLiteral("-p"),      QString::number(Port()),
                            QStringLiteral("-U"),      role,
                            QStringLiteral("-d"),      database_,
                            QStringLiteral("-w"),      QStringLiteral("-c"),
                            QStringLiteral("SELECT 1")};
    // The trial gives no password and -w forbids a prompt, so a failed login is the sign that the
    // rule is in force. 200 pauses of 50 ms add up to 10 seconds, besides the time psql takes.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!command(QStringLiteral("psql"), trial))
            return true;
        QThread::msleep(50);
    }
    reason_ = QStringLiteral("the server never asked ") + role + QStringLiteral(" for a password");
    return false;
}

bool PostgresServer::command(const QString& program, const QStringList& arguments) {
    QString path = bin_ + u'/' + program;
    // Falls back to the search path for a program that is not in the server's folder.
    if (!QFileInfo(path).isExecutable())
        path = QStandardPaths::findExecutable(program);
    QProcess process;
    if (asPostgres_)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path} +
                          arguments);
    else
        process.start(path, arguments);
    // False also when the program could not be started or ran longer than 180 seconds.
    const bool ok = process.waitForFinished(180000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        reason_ = program + QStringLiteral(" failed: ") +
                  QString::fromLocal8Bit(process.readAllStandardError());
    return ok;
}

} // namespace kolva::test
