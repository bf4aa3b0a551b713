/*
 * Opens one database over ADO, runs SQL on it and reports failures as EKolvaDBError with a Dutch
 * message. The constructor hands over to OpenDatabase, which prefers a registered ODBC data
 * source, falls back to a Jet file path, and then settles KindOfDB. The query methods all work on
 * the shared _DBConnection, which OpenDatabase replaces each time it runs. ReadField carries an
 * error flag from one field to the next, so GetVersion can read several fields and test for
 * failure once.
 */
#include "database/DatabaseConnectie.h"

#include "database/DatabaseConnectie_p.h"
#include "database/OdbcConnectionBase.h"
#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/ado/ConnectionString.h"
#include "platform/gui/MessageBox.h"
#include "platform/rtl/FileName.h"

#include <QCoreApplication>
#include <QFile>

namespace databaseconnectie {

// The prefix is four characters long, hence mid(4): "\\?\D:\data\..\db" goes on to
// CanonicalizePath as "D:\data\..\db".
String NormalizeFolder(const String& path) {
    const String longPathPrefix = QStringLiteral("\\\\?\\");
    return TUtility::CanonicalizePath(path.startsWith(longPathPrefix) ? path.mid(4) : path);
}

void ReadField(int typeCode, const ado::Recordset& rs, const String& fieldName, OleVariant& value,
               bool& error, bool nullIsError) {
    // An earlier failure leaves `value` untouched and keeps the flag set, so a run of reads needs
    // one check at its end.
    if (error)
        return;
    value = rs.Fields().Item(fieldName).Value;
    // Folding Empty into Null lets the single test below cover both.
    if (value.IsEmpty())
        value = OleVariant::Null();
    if (!value.IsNull())
        return;
    if (nullIsError) {
        value = OleVariant(0);
        error = true;
        return;
    }
    // Only a Null that the caller tolerates gets this far; the type code picks a default that
    // converts cleanly to the type expected.
    switch (typeCode) {
    case varOleStr:
    case 72: // GUID
    case varString:
        value = OleVariant(String());
        break;
    case varBoolean:
        value = OleVariant(false);
        break;
    default:
        value = OleVariant(0);
    }
}

} // namespace databaseconnectie

namespace {

using databaseconnectie::NormalizeFolder;
using databaseconnectie::ReadField;

// Both heads end in "Data Source=", so the path is simply appended.
const String kJetHead = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
const String kJetExclusiveHead =
    QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Exclusive=1;Data Source=");

String QueryMessage(const String& sql, const Exception& e) {
    return QStringLiteral("Deze sql-query kan niet worden uitgevoerd: \r\n\"") + sql +
           QStringLiteral("\"\r\nSysteemmelding: ") + e.Message();
}

// The platform's simple message dialog: the text under the program's title and an OK button.
void ShowMessage(const String& text) {
    gui::MessageBox(text, QCoreApplication::applicationName(), MB_OK);
}

} // namespace

TControllerDB::TControllerDB(const String& aDatabasenaam, bool OpenExclusive,
                             const String& aPrefix) {
    KindOfDB = dbUnknown;
    _DBConnection.reset();
    DBnaam = aDatabasenaam;
    // C++ runs no destructor for an object whose constructor throws, so the connection is closed
    // here before the original exception travels on.
    try {
        OpenDatabase(aDatabasenaam, OpenExclusive, aPrefix);
    } catch (...) {
        // The unfinished controller is torn down as its destructor would.
        closeConnection();
        throw;
    }
}

TControllerDB::~TControllerDB() {
    closeConnection();
}

// Closes but does not release the connection object, so CheckConnection still answers true
// afterwards.
void TControllerDB::closeConnection() noexcept {
    if (!_DBConnection)
        return;
    try {
        _DBConnection->Close();
    } catch (const Exception& e) {
        // An exception leaving a noexcept function ends the program, so a failure while logging is
        // swallowed as well.
        try {
            TDebug::log(QStringLiteral("Fout bij sluiten database: [%s] %s"),
                        {e.ClassName(), e.Message()}, String());
        } catch (...) {
        }
    }
}

void TControllerDB::OpenDatabase(const String& aDatabasenaam, bool OpenExclusive,
                                 const String& aPrefix) {
    KindOfDB = dbUnknown;
    _DBConnection = ado::CreateConnection();
    const String prefix = aPrefix.isEmpty() ? odbcPrefix() : aPrefix;
    String connectionString;
    // The registered source wins even when a file of the same name exists. KindOfDB stays
    // dbUnknown on this path, because the driver behind the source is known only after the open.
    if (DataSourceExists(prefix + aDatabasenaam)) {
        connectionString =
            GetOdbcConnectionBase(OpenExclusive) + ado::ConnectionValue(prefix + aDatabasenaam);
    } else {
        // A Jet path is Access by definition, so the inspection after the open is skipped.
        KindOfDB = dbAccess;
        const String& head = OpenExclusive ? kJetExclusiveHead : kJetHead;
        // A name with ".mdb" is used as the path it gives; otherwise only its file name counts, so
        // "kantoor" becomes the database folder followed by "kantoor.mdb".
        if (aDatabasenaam.contains(QStringLiteral(".mdb")))
            connectionString = head + ado::ConnectionValue(aDatabasenaam);
        else
            connectionString = head + ado::ConnectionValue(NormalizeFolder(GetDatabaseFolder()) +
                                                           rtl::ExtractFileName(aDatabasenaam) +
                                                           QStringLiteral(".mdb"));
    }
    // Stored before the open, so ConnectionString() also describes an attempt that failed.
    _ConnectionString = connectionString;

    try {
        _DBConnection->Open(connectionString, String(), String(), 0);
    } catch (const Exception& e) {
        // Both the log line and the message shown to the user take this masked copy; the member
        // keeps the password.
        const String shown = ado::MaskPassword(connectionString);
        TDebug::log(QStringLiteral("303 Fout bij openen database %s. %s (%s). Connection: %s"),
                    {DBnaam, e.Message(), e.ClassName(), shown}, String());
        throw EKolvaDBError(QStringLiteral("Fout bij het openen van de ") + DBnaam +
                            QStringLiteral(".\rConnectionString: \"") + shown +
                            QStringLiteral("\"\rSysteemmelding: ") + e.Message());
    }

    // For a data source the kind is read from the connection string as it stands after the open.
    // Both sides are lowered first, so "Kantoor" is sought as "kantoor.mdb". A string that matches
    // neither test counts as Access.
    if (KindOfDB == dbUnknown) {
        const String expanded = rtl::LowerCase(_DBConnection->ConnectionString());
        if (expanded.contains(rtl::LowerCase(rtl::ExtractFileName(aDatabasenaam)) +
                              QStringLiteral(".mdb")))
            KindOfDB = dbAccess;
        else if (expanded.contains(QStringLiteral("database=dozadoroviz")))
            KindOfDB = dbSQLserver;
        else
            KindOfDB = dbAccess;
    }
}

// The result is the read-only state found at the start: a file that was read-only and has just
// been made writable still gives true.
bool TControllerDB::CheckWritable(bool MakeWritable) {
    bool result = false;
    try {
        if (!rtl::FileExists(DBnaam))
            return false;
        const QFileDevice::Permissions permissions = QFile::permissions(DBnaam);
        result = !(permissions & QFileDevice::WriteOwner);
        if (result && MakeWritable) {
            if (!QFile::setPermissions(DBnaam, permissions | QFileDevice::WriteOwner))
                throw EInOutError(QStringLiteral("Cannot change the attributes of %1").arg(DBnaam));
            if (_DBConnection) {
                // The old connection is closed first, because OpenDatabase puts a new object in
                // its place. A failed reopen raises EKolvaDBError, which ends in the message
                // below.
                _DBConnection->Close();
                OpenDatabase(DBnaam, false, String());
            }
        }
    } catch (const Exception&) {
        ShowMessage(
            QStringLiteral("De file ") + DBnaam +
            QStringLiteral(
                " is niet beschrijfbaar.\r\nDit kan problemen voor de werking van dit programma."));
    }
    return result;
}

// Without a connection object this returns null instead of raising, so callers must test the
// result; QueryExecuteWithoutError raises in the same situation.
ado::RecordsetPtr TControllerDB::OpenQuery(const String& sql) {
    if (!CheckConnection())
        return nullptr;
    ado::RecordsetPtr result;
    try {
        OleVariant recordsAffected;
        result = _DBConnection->Execute(sql, recordsAffected, 0);
    } catch (const Exception& e) {
        result.reset();
        throw EKolvaDBError(QueryMessage(sql, e));
    }
    return result;
}

void TControllerDB::CloseQuery(ado::RecordsetPtr& rs) {
    if (rs)
        rs->Close();
}

int TControllerDB::QueryExecute(const String& sql) {
    try {
        return QueryExecuteWithoutError(sql);
    } catch (const Exception& e) {
        throw EKolvaDBError(QueryMessage(sql, e));
    }
}

// QueryExecute calls this and wraps what it raises, including the exception for a missing
// connection, in the message with the SQL text.
int TControllerDB::QueryExecuteWithoutError(const String& sql) {
    if (!_DBConnection)
        throw EOleException(QStringLiteral("Operation is not allowed when the object is closed."));
    OleVariant recordsAffected;
    _DBConnection->Execute(sql, recordsAffected, 0);
    return recordsAffected.AsInteger();
}

// A Null in either field sets `error`. For a Null "Versie", ReadField supplies 0, DBversion
// becomes 0 and the second read is skipped; the exception follows at the end, with the members
// already overwritten.
void TControllerDB::GetVersion() {
    bool error = false;
    OleVariant recordsAffected;
    const ado::RecordsetPtr rs =
        _DBConnection->Execute(QStringLiteral("Select * from Version"), recordsAffected, 0);
    if (rs->Eof()) {
        error = true;
    } else {
        OleVariant versie;
        ReadField(varInteger, *rs, QStringLiteral("Versie"), versie, error, true);
        DBversion = versie.AsInteger();
        OleVariant versieString;
        ReadField(varString, *rs, QStringLiteral("VersieString"), versieString, error, true);
        DBversionstring = versieString.AsString();
    }
    // Closed before the error is raised, so that a failed read does not leave the recordset open.
    rs->Close();
    if (error)
        throw EKolvaDBError(QStringLiteral("Databaseversie laat zich niet lezen."));
}
