#pragma once
// A throwaway PostgreSQL cluster for one test program: initdb into a temporary folder, the
// server listening only on a Unix socket in that folder, trust authentication, one database.
// Where the machine has no PostgreSQL (or, as root, no "postgres" account to run it under),
// Running() is false and Reason() says why.

#include <QString>
#include <QTemporaryDir>

namespace kolva::test {

class PostgresServer {
public:
    explicit PostgresServer(const QString& database);
    // Stops the server.
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return running_; }
    QString Reason() const { return reason_; }
    // Where the server's socket lies, as libpq and psqlODBC take it for a host name.
    QString SocketFolder() const { return dir_.path(); }
    int Port() const { return 5432; }
    QString User() const { return QStringLiteral("kolva"); }
    // Runs `sql` in the database with psql; false (and Reason() set) on failure.
    bool Run(const QString& sql);
    // Adds the login role `role` (a plain name), which, unlike every other role, must give
    // `password`; returns once the server asks it for one. False (and Reason() set) on failure.
    bool AddPasswordRole(const QString& role, const QString& password);

private:
    bool command(const QString& program, const QStringList& arguments);

    QTemporaryDir dir_;
    QString bin_;
    QString database_;
    bool asPostgres_ = false;
    bool running_ = false;
    QString reason_;
};

} // namespace kolva::test
