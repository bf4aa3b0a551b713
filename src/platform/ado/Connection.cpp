/*
 * Runs commands through a session that is either ODBC or file based, chosen by the connection
 * string's Provider. An existing session_ is what makes the connection open: Open creates it,
 * Execute needs it and Close gives it up. Recordsets own their cursors, while the connection keeps
 * weak references so that it can release those still alive before the session closes.
 */
#include "platform/ado/Connection.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/Provider_p.h"
#include "platform/rtl/Exception.h"

namespace ado {

namespace {

enum class Provider { Odbc, File };

// "MSDASQL.1" is cut at the first dot to "MSDASQL" and selects Odbc, as does a missing or blank
// name. "Microsoft.Jet.OLEDB.4.0" would be cut to "Microsoft", so that test uses the whole name as
// a prefix match.
Provider ProviderOf(const TConnectionAttributes& attributes) {
    const String name = AttributeValue(attributes, QStringLiteral("Provider")).trimmed();
    // A provider is named with or without its version ("MSDASQL", "MSDASQL.1").
    const String base = name.section(u'.', 0, 0);
    if (name.isEmpty() || base.compare(QStringLiteral("MSDASQL"), Qt::CaseInsensitive) == 0)
        return Provider::Odbc;
    if (name.startsWith(QStringLiteral("Microsoft.Jet.OLEDB."), Qt::CaseInsensitive))
        return Provider::File;
    throw EOleException(
        QStringLiteral("Provider cannot be found. It may not be properly installed."));
}

} // namespace

Connection::Connection() = default;

Connection::~Connection() {
    // Cursors go before their session, here as in Close.
    releaseCursors();
    if (session_) {
        try {
            session_->Close();
        } catch (const Exception&) {
            // Nobody is left to tell.
        }
    }
}

void Connection::Open(const String& connectionString, const String& userId, const String& password,
                      int options) {
    if (session_)
        throw EOleException(QStringLiteral("Operation is not allowed when the object is open."));
    // Stored before the remaining checks, so ConnectionString returns the attempted string even
    // when opening fails.
    connectionString_ = connectionString;
    if (options != 0 && options != adConnectUnspecified)
        throw EOleException(QStringLiteral("Arguments are of the wrong type, are out of acceptable "
                                           "range, or are in conflict with one another."));
    const TConnectionAttributes attributes = ParseConnectionString(connectionString);
    // If either call raises, session_ stays null and Open may be tried again.
    if (ProviderOf(attributes) == Provider::Odbc)
        session_ = detail::OpenOdbcSession(attributes, userId, password);
    else
        session_ = detail::OpenFileSession(attributes);
}

bool Connection::Connected() const {
    return session_ != nullptr;
}

String Connection::ConnectionString() const {
    return session_ ? session_->ExpandedConnectionString() : connectionString_;
}

RecordsetPtr Connection::Execute(const String& commandText, OleVariant& recordsAffected,
                                 int options) {
    if (!session_)
        detail::RaiseClosed();
    if (options != 0 && options != adOptionUnspecified)
        throw EOleException(QStringLiteral("Arguments are of the wrong type, are out of acceptable "
                                           "range, or are in conflict with one another."));
    detail::ExecuteResult result = session_->Execute(commandText);
    // Drops entries whose recordsets are gone, so a long-lived connection does not gather one for
    // every query it ever ran.
    std::erase_if(cursors_, [](const std::weak_ptr<detail::Cursor>& c) { return c.expired(); });
    if (result.cursor)
        cursors_.push_back(result.cursor);
    auto recordset = std::make_shared<Recordset>(std::move(result.cursor));
    const qint64 affected = result.recordsAffected;
    // A count that survives the round trip through int is returned as int, a larger one as 64
    // bits: 3 stays an int, but 3000000000 does not fit and remains a qint64.
    recordsAffected =
        affected == qint64(int(affected)) ? OleVariant(int(affected)) : OleVariant(affected);
    return recordset;
}

void Connection::Close() {
    if (!session_)
        detail::RaiseClosed();
    releaseCursors();
    // Moved out first, so the connection counts as closed and the session is destroyed even if its
    // Close raises.
    const std::unique_ptr<detail::Session> session = std::move(session_);
    session->Close();
}

void Connection::releaseCursors() noexcept {
    for (const std::weak_ptr<detail::Cursor>& weak : cursors_)
        if (const std::shared_ptr<detail::Cursor> cursor = weak.lock())
            cursor->Release();
    cursors_.clear();
}

ConnectionPtr CreateConnection() {
    return std::make_shared<Connection>();
}

} // namespace ado
