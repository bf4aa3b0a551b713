// "Microsoft.Jet.OLEDB.4.0": the office database as an SQLite file.

#include "platform/ado/Provider_p.h"
#include "platform/rtl/Exception.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace ado::detail {

namespace {

// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMs = 2000;

// sqlite3_close_v2 accepts a connection that still has open statements and puts off the real close
// until the last is finalized. A session destroyed without Close therefore leaves its cursors'
// statements valid.
struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The message belongs to the connection's latest call, so raise before making another call on it.
// A null `db` means SQLite could not even allocate the connection.
[[noreturn]] void Raise(sqlite3* db) {
    throw EOleException(String::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

// An absent entry arrives as empty text and counts as false.
bool IsTrue(const String& value) {
    const String v = value.trimmed();
    return v == u"1" || v == u"-1" || v.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           v.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
}

// The declared type of a column says how an SQLite value reads: Yes/No and date columns as
// the variants an Access database gives for them.
OleVariant ColumnValue(sqlite3_stmt* stmt, int column) {
    // An expression such as count(*) has no declared type; the null pointer becomes empty text,
    // and the value then reads by its storage class alone.
    const String declared = String::fromUtf8(sqlite3_column_decltype(stmt, column)).toUpper();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return OleVariant::Null();
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(stmt, column);
        // The tests look for a substring, so "BOOLEAN" matches "BOOL". Any value but 0 is true.
        if (declared.contains(QStringLiteral("BOOL")) || declared.contains(QStringLiteral("BIT")) ||
            declared.contains(QStringLiteral("YESNO")))
            return OleVariant(value != 0);
        // The number is taken as a day count from 1899-12-30: 45292 is 1 January 2024, and in the
        // float case below 45292.5 is noon that day.
        if (declared.contains(QStringLiteral("DATE")) || declared.contains(QStringLiteral("TIME")))
            return OleVariant(TDateTime(double(value)));
        // Values that survive the trip through int become Integer, larger ones Int64. So 7 is an
        // Integer and 3000000000 an Int64, even within one column.
        return value == qint64(int(value)) ? OleVariant(int(value)) : OleVariant(value);
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, column);
        if (declared.contains(QStringLiteral("DATE")) || declared.contains(QStringLiteral("TIME")))
            return OleVariant(TDateTime(value));
        return OleVariant(value);
    }
    case SQLITE_BLOB: {
        // The pointer is valid only until the next step or finalize, so the bytes are copied into
        // the array here. An empty blob gives an empty array, not Null.
        const void* data = sqlite3_column_blob(stmt, column);
        return OleVariant(
            QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, column)));
    }
    default:
        // The byte count is halved because the length is wanted in UTF-16 units.
        return OleVariant(
            String::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, column)),
                              sqlite3_column_bytes16(stmt, column) / 2));
    }
}

// Owns its statement but only borrows the connection, which it needs for error messages. The
// statement arrives prepared and not yet stepped, so an error while running the query surfaces in
// Fetch.
class FileCursor final : public Cursor {
public:
    FileCursor(sqlite3* db, StatementHandle stmt) : db_(db), stmt_(std::move(stmt)) {
        for (int i = 0; i < sqlite3_column_count(stmt_.get()); ++i)
            names_ << String::fromUtf16(
                static_cast<const char16_t*>(sqlite3_column_name16(stmt_.get(), i)));
    }
    // Done here because a virtual call from the base destructor would no longer reach this class's
    // ReleaseStatement.
    ~FileCursor() override { Release(); }

    const QStringList& Names() const override { return names_; }

    bool Fetch(TRow& row) override {
        row.clear();
        if (!stmt_ || done_)
            return false;
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_DONE) {
            // Remembered because stepping a finished statement again would restart the query and
            // deliver its rows a second time.
            done_ = true;
            return false;
        }
        if (rc != SQLITE_ROW)
            Raise(db_);
        row.reserve(std::size_t(names_.size()));
        for (int i = 0; i < names_.size(); ++i)
            row.push_back(ColumnValue(stmt_.get(), i));
        return true;
    }

protected:
    void ReleaseStatement() noexcept override { stmt_.reset(); }

private:
    sqlite3* db_;
    StatementHandle stmt_;
    QStringList names_;
    bool done_ = false;
};

class FileSession final : public Session {
public:
    FileSession(const String& fileName, bool exclusive)
        : fileName_(fileName), exclusive_(exclusive) {
        // Checked first so that a missing file, a directory or an empty name gets this message
        // instead of SQLite's general one.
        if (!QFileInfo(fileName).isFile())
            throw EOleException(QStringLiteral("Could not find file '%1'.").arg(fileName));
        sqlite3* raw = nullptr;
        // Without SQLITE_OPEN_CREATE a missing file is never created. SQLite falls back to
        // read-only access when the file is write-protected.
        const int rc =
            sqlite3_open_v2(fileName.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // Taken over before the result is checked, since SQLite usually hands back a handle on
        // failure too. It supplies the message and is then closed as the exception leaves.
        db_.reset(raw);
        if (rc != SQLITE_OK)
            Raise(raw);
        // Set before the statements below, so that they too wait for a lock.
        sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
        if (exclusive) {
            // The lock is taken now and kept until the close, as an exclusive open promises.
            run("PRAGMA locking_mode=EXCLUSIVE");
            // A write transaction cannot start on a read-only database, so a read takes the shared
            // lock instead, and the locking mode keeps it.
            if (sqlite3_db_readonly(db_.get(), "main") == 1)
                run("SELECT count(*) FROM sqlite_master");
            else {
                // In this locking mode COMMIT ends the transaction but does not give up the file
                // lock.
                run("BEGIN EXCLUSIVE");
                run("COMMIT");
            }
        } else {
            // Reading the schema tells a database from any other file, and a locked one.
            run("SELECT count(*) FROM sqlite_master");
        }
    }

    String ExpandedConnectionString() const override {
        // Both values go in with one arg call, so a "%2" inside the file name is not mistaken for
        // a placeholder. ConnectionValue braces a name such as "a;b.db" to keep it one entry.
        return QStringLiteral(
                   "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=%1;Mode=%2")
            .arg(ConnectionValue(fileName_), exclusive_ ? QStringLiteral("Share Exclusive")
                                                        : QStringLiteral("Share Deny None"));
    }

    ExecuteResult Execute(const String& commandText) override {
        const QByteArray sql = commandText.toUtf8();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), sql.constData(), int(sql.size()), &raw, &tail);
        StatementHandle stmt(raw);
        if (rc != SQLITE_OK)
            Raise(db_.get());
        // Blank text or a lone comment compiles without error but yields no statement.
        if (!stmt)
            throw EOleException(QStringLiteral("Command text was not set for the command object."));
        // One command per call, as the engine it stands in for runs them.
        if (!String::fromUtf8(tail).remove(u';').trimmed().isEmpty())
            throw EOleException(QStringLiteral("Characters found after end of SQL statement."));
        ExecuteResult result;
        // A statement with result columns moves into the cursor unexecuted; the others run to
        // completion here.
        if (sqlite3_column_count(stmt.get()) > 0) {
            result.cursor = std::make_shared<FileCursor>(db_.get(), std::move(stmt));
            return result;
        }
        const sqlite3_int64 before = sqlite3_total_changes64(db_.get());
        const int step = sqlite3_step(stmt.get());
        if (step != SQLITE_DONE && step != SQLITE_ROW)
            Raise(db_.get());
        // sqlite3_changes64 keeps the count of the last insert, update or delete. After an update
        // of 3 rows a CREATE TABLE would still report 3; the unchanged total shows that it changed
        // nothing.
        result.recordsAffected =
            sqlite3_total_changes64(db_.get()) == before ? 0 : sqlite3_changes64(db_.get());
        return result;
    }

    void Close() override {
        // Moved out first, so the session no longer holds the database even if the close fails.
        // Unlike close_v2, sqlite3_close refuses while statements are open, so cursors must be
        // released beforehand. On refusal the message is raised and the local handle's deleter
        // closes the connection; on success release() prevents a second close.
        DatabaseHandle db = std::move(db_);
        if (db && sqlite3_close(db.get()) != SQLITE_OK)
            Raise(db.get());
        (void)db.release();
    }

private:
    void run(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free, which would leave the pointer dangling.
            const String message = String::fromUtf8(error ? error : sqlite3_errmsg(db_.get()));
            sqlite3_free(error);
            throw EOleException(message);
        }
    }

    String fileName_;
    bool exclusive_;
    DatabaseHandle db_;
};

} // namespace

// The session opens the file in its constructor, so failures are raised from here and a returned
// session is ready for Execute. Without a "Data Source" entry the name is empty and the open
// fails.
std::unique_ptr<Session> OpenFileSession(const TConnectionAttributes& attributes) {
    const String fileName = AttributeValue(attributes, QStringLiteral("Data Source"));
    const bool exclusive = IsTrue(AttributeValue(attributes, QStringLiteral("Exclusive")));
    return std::make_unique<FileSession>(fileName, exclusive);
}

} // namespace ado::detail
