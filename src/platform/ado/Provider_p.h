#pragma once
// What a provider gives the connection and recordset classes: a session on one database and
// cursors over the results of its commands. Not part of the public interface.

#include "platform/ado/ConnectionString.h"
#include "platform/ado/OleVariant.h"

#include <memory>
#include <vector>

namespace ado::detail {

using TRow = std::vector<OleVariant>;

// The rows of one command's result, read forward.
class Cursor {
public:
    virtual ~Cursor() = default;
    // The result's column names, in order.
    virtual const QStringList& Names() const = 0;
    // Reads the next row into `row` (one value per column); false past the last row. Raises
    // EOleException with the provider's message.
    virtual bool Fetch(TRow& row) = 0;
    // Releases the provider's statement; later calls do nothing. Never raises.
    void Release() noexcept {
        if (!released_) {
            released_ = true;
            ReleaseStatement();
        }
    }
    bool Released() const { return released_; }

protected:
    // Frees the statement; a provider's destructor calls Release() itself.
    virtual void ReleaseStatement() noexcept = 0;

private:
    bool released_ = false;
};

struct ExecuteResult {
    std::shared_ptr<Cursor> cursor; // none for a command that returns no rows
    qint64 recordsAffected = -1;    // -1 for a command that returns rows
};

// One open database. The session outlives every cursor it hands out only while the connection
// releases them before closing it.
class Session {
public:
    virtual ~Session() = default;
    // The connection string as the provider expands it after the open.
    virtual String ExpandedConnectionString() const = 0;
    // Runs one command; raises EOleException with the provider's message.
    virtual ExecuteResult Execute(const String& commandText) = 0;
    // Closes the database; raises EOleException when the provider reports a failure. The session
    // holds nothing afterwards, whatever the outcome.
    virtual void Close() = 0;
};

// "MSDASQL": an ODBC data source through unixODBC.
std::unique_ptr<Session> OpenOdbcSession(const TConnectionAttributes& attributes,
                                         const String& userId, const String& password);
// "Microsoft.Jet.OLEDB.4.0": an SQLite file.
std::unique_ptr<Session> OpenFileSession(const TConnectionAttributes& attributes);

// ADO's messages for misuse of its objects.
[[noreturn]] void RaiseClosed();
[[noreturn]] void RaiseNoCurrentRecord();

} // namespace ado::detail
