#pragma once
// Connection: one database opened through a connection string, the way ADO's connection object
// does it. Providers:
//   "MSDASQL" (the default; any version, e.g. "MSDASQL.1"): an ODBC data source through
//     unixODBC, named by "Data Source" (or "DSN"), with "User ID"/"UID" and "Password"/"PWD";
//     further entries go to the driver as they stand, "Exclusive" and "Persist Security Info"
//     excepted.
//   "Microsoft.Jet.OLEDB.4.0": the SQLite database file named by "Data Source"; "Exclusive=1"
//     locks it against every other connection for as long as this one is open.
// Every failure raises EOleException with the provider's or driver's message.

#include "platform/ado/OleVariant.h"
#include "platform/ado/Recordset.h"

#include <memory>

namespace ado {

namespace detail {
class Session;
class Cursor;
} // namespace detail

inline constexpr int adConnectUnspecified = -1;
inline constexpr int adOptionUnspecified = -1;

class Connection {
public:
    // A new, closed connection.
    Connection();
    // Closes the connection if it is open, ignoring failures.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database. A non-empty `userId` or `password` takes the place of the string's
    // own. Options other than 0 and adConnectUnspecified are refused. Blocks until the provider
    // has answered; on failure the connection stays closed and keeps the string it was given.
    void Open(const String& connectionString, const String& userId = String(),
              const String& password = String(), int options = adConnectUnspecified);
    bool Connected() const;
    // Before an open, the string given; after a successful open, the string as the provider
    // expands it (for MSDASQL: the data source and user, and the driver's own full connection
    // string under "Extended Properties"). Without "Persist Security Info=True" no password is
    // kept in it.
    String ConnectionString() const;

    // Runs one command. `recordsAffected` receives the number of rows that an insert, update or
    // delete changed, 0 for other commands and -1 for a command that returns rows. The
    // recordset is open when the command returns rows, closed otherwise.
    RecordsetPtr Execute(const String& commandText, OleVariant& recordsAffected,
                         int options = adOptionUnspecified);
    // Closes the recordsets still open on it, then the database. Raises "Operation is not
    // allowed when the object is closed." when it is not open, and the provider's message when
    // the close fails (the connection counts as closed all the same).
    void Close();

private:
    void releaseCursors() noexcept;

    String connectionString_;
    std::unique_ptr<detail::Session> session_;
    std::vector<std::weak_ptr<detail::Cursor>> cursors_;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// A new, closed connection object, as the controller creates it.
ConnectionPtr CreateConnection();

} // namespace ado
