// "MSDASQL": an ODBC data source through unixODBC's driver manager, in its wide-character API.

#include "platform/ado/Provider_p.h"
#include "platform/rtl/Exception.h"

#include <QDate>
#include <algorithm>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <utility>

// Wide and FromWide cast pointers without converting, so with a four-byte SQLWCHAR they would read
// two characters as one.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use UTF-16 wide characters");

namespace ado::detail {

namespace {

// The pointer borrows the string's buffer and is valid only while `text` lives unchanged. The
// buffer ends in a NUL, which the calls passing SQL_NTS rely on.
const SQLWCHAR* Wide(const String& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// `length` counts UTF-16 units, not bytes. The text is copied, so the source buffer may be reused.
String FromWide(const SQLWCHAR* text, qsizetype length) {
    return String::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The driver's (or driver manager's) diagnostic records for `handle`, one per line.
String Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList messages;
    // Records are numbered from 1, and the first call that does not succeed ends the list. Read
    // them before any other call on the handle, which would discard them.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &nativeError, text,
                                            SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The driver reports the full length even when it cut the text. For a message of 1500
        // characters the buffer holds 1023 and a NUL, so only 1023 are taken.
        messages << FromWide(text, std::min<qsizetype>(length, qsizetype(std::size(text)) - 1));
    }
    return messages.isEmpty() ? QStringLiteral("ODBC call failed") : messages.join(u'\n');
}

// Success with information passes, but SQL_NO_DATA raises. Callers for which that is a normal
// answer (Fetch, ReadPieces, Execute) must test for it first.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (!SQL_SUCCEEDED(rc))
        throw EOleException(Diagnostics(type, handle));
}

// One ODBC handle, freed with its owner.
template <SQLSMALLINT Type> class Handle {
public:
    Handle() = default;
    // Allocates a handle below `parent`; raises with the parent's diagnostics.
    Handle(SQLSMALLINT parentType, SQLHANDLE parent) {
        const SQLRETURN rc = SQLAllocHandle(Type, parent, &handle_);
        if (!SQL_SUCCEEDED(rc)) {
            handle_ = SQL_NULL_HANDLE;
            // An environment has no parent to ask for diagnostics, so it gets a fixed message.
            throw EOleException(parent ? Diagnostics(parentType, parent)
                                       : QStringLiteral("ODBC driver manager unavailable"));
        }
    }
    ~Handle() { reset(); }
    // The source is left empty, so that only one of the two frees the handle.
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, SQLHANDLE{});
        }
        return *this;
    }
    SQLHANDLE get() const { return handle_; }
    void reset() noexcept {
        // The member is cleared as the handle is freed, which makes a second reset harmless.
        if (handle_ != SQL_NULL_HANDLE)
            SQLFreeHandle(Type, std::exchange(handle_, SQLHANDLE{}));
    }

private:
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using EnvHandle = Handle<SQL_HANDLE_ENV>;
using DbcHandle = Handle<SQL_HANDLE_DBC>;
using StmtHandle = Handle<SQL_HANDLE_STMT>;

// What the cursor remembers of a result column; the SQL type selects the conversion in ReadValue.
struct Column {
    String name;
    SQLSMALLINT sqlType = 0;
};

// Builds an OLE date: whole days since 1899-12-30 plus the time as a fraction of a day. Fields out
// of range raise, a leap second of 60 included.
TDateTime ToDateTime(int year, int month, int day, int hour, int minute, int second,
                     SQLUINTEGER nanos) {
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        throw EOleException(QStringLiteral("Invalid date or time value in the result."));
    const double days = double(QDate(1899, 12, 30).daysTo(date));
    const double time =
        (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + nanos / 1e6) / 86400000.0;
    // Before day 0 the fraction still counts away from zero, as OLE dates have it. Noon on 1
    // January 1900 is 2 + 0.5 = 2.5, but 06:00 on 29 December 1899 is -1 - 0.25 = -1.25.
    return TDateTime(days < 0 ? days - time : days + time);
}

// Reads a character or binary value in pieces, as long as the driver has more.
template <SQLSMALLINT CType, typename Unit>
std::optional<std::vector<Unit>> ReadPieces(SQLHSTMT stmt, SQLUSMALLINT column) {
    // The driver ends each piece of text with a NUL that takes up buffer space but is not part of
    // the value; binary pieces have none.
    constexpr SQLLEN kTerminator = CType == SQL_C_WCHAR ? SQLLEN(sizeof(Unit)) : 0;
    std::vector<Unit> all;
    Unit buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, CType, buffer, sizeof buffer, &indicator);
        // Reached when the previous piece was the last although the driver had not said so.
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, SQL_HANDLE_STMT, stmt);
        // Null is told apart from a value of length zero, which returns an empty vector.
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        const SQLLEN room = SQLLEN(sizeof buffer) - kTerminator;
        // The indicator gives the bytes left before this call, or SQL_NO_TOTAL when the driver
        // cannot tell. Text of 5000 characters reports 10000, 5906 and 1812 bytes, against room
        // for 4094, so the pieces are 2047, 2047 and 906 characters.
        const SQLLEN bytes = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
        all.insert(all.end(), buffer, buffer + bytes / SQLLEN(sizeof(Unit)));
        // Plain success means the rest fitted; success with information means it was cut and the
        // loop goes on.
        if (rc == SQL_SUCCESS)
            break;
    }
    return all;
}

// A fixed-size value arrives in one call, so no loop is needed. `T` must be the C type that
// `CType` names, since the driver writes that layout into `value`.
template <SQLSMALLINT CType, typename T>
std::optional<T> ReadFixed(SQLHSTMT stmt, SQLUSMALLINT column) {
    T value{};
    SQLLEN indicator = 0;
    Check(SQLGetData(stmt, column, CType, &value, sizeof value, &indicator), SQL_HANDLE_STMT, stmt);
    if (indicator == SQL_NULL_DATA)
        return std::nullopt;
    return value;
}

OleVariant ReadValue(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT sqlType) {
    // Turns a missing value into Null, so that the `make` functions below handle only real ones.
    auto orNull = [](const auto& value, auto make) {
        return value ? make(*value) : OleVariant::Null();
    };
    switch (sqlType) {
    case SQL_BIT:
        return orNull(ReadFixed<SQL_C_BIT, unsigned char>(stmt, column),
                      [](unsigned char v) { return OleVariant(v != 0); });
    // A tiny integer is fetched as 16 bits, so an unsigned 200 keeps its value.
    case SQL_TINYINT:
    case SQL_SMALLINT:
        return orNull(ReadFixed<SQL_C_SSHORT, qint16>(stmt, column),
                      [](qint16 v) { return OleVariant(v); });
    case SQL_INTEGER:
        return orNull(ReadFixed<SQL_C_SLONG, qint32>(stmt, column),
                      [](qint32 v) { return OleVariant(int(v)); });
    case SQL_BIGINT:
        return orNull(ReadFixed<SQL_C_SBIGINT, qint64>(stmt, column),
                      [](qint64 v) { return OleVariant(v); });
    case SQL_REAL:
        return orNull(ReadFixed<SQL_C_FLOAT, float>(stmt, column),
                      [](float v) { return OleVariant(v); });
    // Exact decimals become doubles too, so they carry only a double's precision, about 15 digits.
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return orNull(ReadFixed<SQL_C_DOUBLE, double>(stmt, column),
                      [](double v) { return OleVariant(v); });
    // A time alone is placed on day 0, leaving just the fraction: 18:00 becomes 0.75.
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return orNull(ReadFixed<SQL_C_TYPE_TIME, SQL_TIME_STRUCT>(stmt, column),
                      [](const SQL_TIME_STRUCT& t) {
                          return OleVariant(
                              ToDateTime(1899, 12, 30, t.hour, t.minute, t.second, 0));
                      });
    // A plain date is fetched as a timestamp as well, with its time part zero, so one conversion
    // serves both. The ODBC 2 codes stand beside the ODBC 3 ones.
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return orNull(ReadFixed<SQL_C_TYPE_TIMESTAMP, SQL_TIMESTAMP_STRUCT>(stmt, column),
                      [](const SQL_TIMESTAMP_STRUCT& t) {
                          return OleVariant(ToDateTime(t.year, t.month, t.day, t.hour, t.minute,
                                                       t.second, t.fraction));
                      });
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return orNull(ReadPieces<SQL_C_BINARY, char>(stmt, column), [](const std::vector<char>& v) {
            return OleVariant(QByteArray(v.data(), qsizetype(v.size())));
        });
    // Character types and any type not listed are fetched as text, leaving the conversion to the
    // driver.
    default:
        return orNull(ReadPieces<SQL_C_WCHAR, SQLWCHAR>(stmt, column),
                      [](const std::vector<SQLWCHAR>& v) {
                          return OleVariant(FromWide(v.data(), qsizetype(v.size())));
                      });
    }
}

// Owns the statement its rows come from. The columns are described once at construction, and Fetch
// then reads each row by those types.
class OdbcCursor final : public Cursor {
public:
    explicit OdbcCursor(StmtHandle stmt, SQLSMALLINT columnCount) : stmt_(std::move(stmt)) {
        // ODBC numbers result columns from 1; 0 is the bookmark column.
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(columnCount); ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            Check(SQLDescribeColW(stmt_.get(), i, name, SQLSMALLINT(std::size(name)), &nameLength,
                                  &type, &size, &digits, &nullable),
                  SQL_HANDLE_STMT, stmt_.get());
            // Names longer than 255 characters are cut to what the buffer holds.
            columns_.push_back(
                {FromWide(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1)),
                 type});
            names_ << columns_.back().name;
        }
    }
    // Released here because this class's override of ReleaseStatement is out of reach once the
    // base destructor runs.
    ~OdbcCursor() override { Release(); }

    const QStringList& Names() const override { return names_; }

    bool Fetch(TRow& row) override {
        row.clear();
        // After ReleaseStatement the handle is null, and the cursor simply reports no more rows.
        if (!stmt_.get())
            return false;
        const SQLRETURN rc = SQLFetch(stmt_.get());
        if (rc == SQL_NO_DATA)
            return false;
        Check(rc, SQL_HANDLE_STMT, stmt_.get());
        row.reserve(columns_.size());
        // Left to right, each column once: many drivers let SQLGetData read columns only in
        // ascending order.
        for (std::size_t i = 0; i < columns_.size(); ++i)
            row.push_back(ReadValue(stmt_.get(), SQLUSMALLINT(i + 1), columns_[i].sqlType));
        return true;
    }

protected:
    void ReleaseStatement() noexcept override { stmt_.reset(); }

private:
    StmtHandle stmt_;
    std::vector<Column> columns_;
    QStringList names_;
};

bool IsKeyword(const String& name, std::initializer_list<const char*> keywords) {
    for (const char* keyword : keywords)
        if (name.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One connection with the environment it lives in. Construction connects, and `connected_` says
// whether a disconnect is still due, so that Close and the destructor do not both perform it.
class OdbcSession final : public Session {
public:
    OdbcSession(const TConnectionAttributes& attributes, const String& userId,
                const String& password) {
        String dataSource, user, secret, extended;
        QStringList passThrough;
        // Sorts the entries into those handled here and those passed on. When a keyword or its
        // synonym appears twice the later one wins, so "DSN=a;Data Source=b" connects to b. Only
        // "true", in any case, turns persistence on.
        for (const TConnectionAttribute& a : attributes) {
            if (IsKeyword(a.Name, {"Data Source", "DSN"}))
                dataSource = a.Value;
            else if (IsKeyword(a.Name, {"User ID", "UID"}))
                user = a.Value;
            else if (IsKeyword(a.Name, {"Password", "PWD"}))
                secret = a.Value;
            else if (IsKeyword(a.Name, {"Persist Security Info"}))
                persistSecret_ = a.Value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
            else if (IsKeyword(a.Name, {"Extended Properties"}))
                extended = a.Value;
            else if (!IsKeyword(a.Name, {"Provider", "Exclusive"}))
                passThrough << a.Name + u'=' + ConnectionValue(a.Value);
        }
        // Arguments outrank the string, but an empty one leaves the string's value in place.
        if (!userId.isEmpty())
            user = userId;
        if (!password.isEmpty())
            secret = password;
        user_ = user;
        dataSource_ = dataSource;

        // The named entries go first, because by ODBC's rule the first of repeated keywords
        // counts. Data source "Office" and user "ann" give "DSN=Office;UID=ann", and a UID inside
        // the extended properties does not replace that one.
        QStringList odbc;
        if (!dataSource.isEmpty())
            odbc << QStringLiteral("DSN=") + ConnectionValue(dataSource);
        if (!user.isEmpty())
            odbc << QStringLiteral("UID=") + ConnectionValue(user);
        if (!secret.isEmpty())
            odbc << QStringLiteral("PWD=") + ConnectionValue(secret);
        odbc << passThrough;
        // Appended unbraced, since it is itself a list of entries; ConnectionValue could turn it
        // into a single value.
        if (!extended.isEmpty())
            odbc << extended;
        const String in = odbc.join(u';');

        env_ = EnvHandle(0, SQL_NULL_HANDLE);
        // The version must be declared before a connection handle can be allocated from the
        // environment.
        Check(SQLSetEnvAttr(env_.get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_HANDLE_ENV, env_.get());
        dbc_ = DbcHandle(SQL_HANDLE_ENV, env_.get());
        std::vector<SQLWCHAR> out(8192);
        SQLSMALLINT outLength = 0;
        // Without prompting, a missing detail makes the call fail instead of opening a dialog.
        Check(SQLDriverConnectW(dbc_.get(), nullptr, const_cast<SQLWCHAR*>(Wide(in)), SQL_NTS,
                                out.data(), SQLSMALLINT(out.size()), &outLength,
                                SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_.get());
        // Set only after success, so a failed connect is never followed by a disconnect.
        connected_ = true;
        driverString_ =
            FromWide(out.data(), std::min<qsizetype>(outLength, qsizetype(out.size()) - 1));
    }

    // The handle members are freed after this body, and a connection handle must be disconnected
    // before it can be freed. A failure is ignored here; Close is the way to learn of one.
    ~OdbcSession() override {
        if (connected_)
            SQLDisconnect(dbc_.get());
    }

    String ExpandedConnectionString() const override {
        const String driverString = persistSecret_ ? driverString_ : WithoutPassword(driverString_);
        String expanded =
            QStringLiteral("Provider=MSDASQL.1;Persist Security Info=%1;")
                .arg(persistSecret_ ? QStringLiteral("True") : QStringLiteral("False"));
        if (!user_.isEmpty())
            expanded += QStringLiteral("User ID=") + ConnectionValue(user_) + u';';
        if (!dataSource_.isEmpty())
            expanded += QStringLiteral("Data Source=") + ConnectionValue(dataSource_) + u';';
        String quoted = driverString;
        // Doubling the quotes keeps the driver's string one quoted value: a"b is written a""b, and
        // ParseConnectionString turns it back.
        quoted.replace(u'"', QStringLiteral("\"\""));
        return expanded + QStringLiteral("Extended Properties=\"") + quoted + u'"';
    }

    ExecuteResult Execute(const String& commandText) override {
        // Each command gets its own statement. It is freed on return or on an exception unless a
        // cursor takes it over.
        StmtHandle stmt(SQL_HANDLE_DBC, dbc_.get());
        const SQLRETURN rc =
            SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR*>(Wide(commandText)), SQL_NTS);
        ExecuteResult result;
        // The ODBC 3 answer to an update or delete that matched no rows. It has to be caught
        // before Check, which would raise on it.
        if (rc == SQL_NO_DATA) {
            result.recordsAffected = 0;
            return result;
        }
        Check(rc, SQL_HANDLE_STMT, stmt.get());
        SQLSMALLINT columns = 0;
        Check(SQLNumResultCols(stmt.get(), &columns), SQL_HANDLE_STMT, stmt.get());
        if (columns > 0) {
            // Moving the statement keeps the result set open for as long as the cursor holds it.
            result.cursor = std::make_shared<OdbcCursor>(std::move(stmt), columns);
            return result;
        }
        SQLLEN rows = 0;
        Check(SQLRowCount(stmt.get(), &rows), SQL_HANDLE_STMT, stmt.get());
        // A driver reports -1 when no count is available; that becomes 0, as -1 stands for a
        // command that returns rows.
        result.recordsAffected = rows < 0 ? 0 : rows;
        return result;
    }

    // Cursors must be released before this, since SQLDisconnect drops the connection's statements
    // and their handles would then be freed twice. A second call does nothing.
    void Close() override {
        if (!connected_)
            return;
        // Cleared before the call, so that a failed disconnect is not tried again by the
        // destructor.
        connected_ = false;
        const SQLRETURN rc = SQLDisconnect(dbc_.get());
        String failure;
        // The diagnostics are read while the handle still exists, and the exception waits until
        // both handles are gone.
        if (!SQL_SUCCEEDED(rc))
            failure = Diagnostics(SQL_HANDLE_DBC, dbc_.get());
        // The connection goes before its environment, which cannot be freed while a connection is
        // allocated from it.
        dbc_.reset();
        env_.reset();
        if (!failure.isEmpty())
            throw EOleException(failure);
    }

private:
    // The driver's own string without its PWD entry; one that cannot be read (a driver that
    // does not write braced values back as braced) is masked from its password on.
    static String WithoutPassword(const String& text) {
        try {
            // The remaining entries are written afresh, in order and braced where needed:
            // "DSN=Office;PWD=x;UID=ann" becomes "DSN=Office;UID=ann".
            QStringList kept;
            for (const TConnectionAttribute& a : ParseConnectionString(text))
                if (!IsKeyword(a.Name, {"PWD", "Password"}))
                    kept << a.Name + u'=' + ConnectionValue(a.Value);
            return kept.join(u';');
        } catch (const Exception&) {
            return MaskPassword(text);
        }
    }

    // Declared before the connection so that it is destroyed after it.
    EnvHandle env_;
    DbcHandle dbc_;
    bool connected_ = false;
    bool persistSecret_ = false;
    String user_;
    String dataSource_;
    String driverString_;
};

} // namespace

// Connecting happens in the constructor and blocks until the driver answers; a failure is raised
// from here and leaves no session behind.
std::unique_ptr<Session> OpenOdbcSession(const TConnectionAttributes& attributes,
                                         const String& userId, const String& password) {
    return std::make_unique<OdbcSession>(attributes, userId, password);
}

} // namespace ado::detail
