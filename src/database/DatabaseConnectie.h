#pragma once
// DatabaseConnectie: the office database through ADO, and where it lies.

#include "platform/ado/Connection.h"
#include "platform/rtl/Exception.h"

#include <memory>

// Every failure that the controller reports itself, with a Dutch message.
KOLVA_DECLARE_EXCEPTION(EKolvaDBError, Exception)

enum TDatabaseType { dbUnknown, dbAccess, dbSQLserver };

// One office database, named either by an ODBC data source (optionally behind a name prefix)
// or by a database file, opened on construction and closed with the controller. Used on the
// thread that created it.
class TControllerDB {
public:
    // Opens `aDatabasenaam`: through the data source prefix + name when one is registered (the
    // prefix is `aPrefix`, or odbcPrefix() when that is empty), else as the file of that name
    // when it contains ".mdb", else as GetDatabaseFolder() + its file name + ".mdb". Exclusive
    // locks the database for this controller. A failed open is logged (the password masked) and
    // raises EKolvaDBError; a registry value of the wrong type raises ERegistryException.
    TControllerDB(const String& aDatabasenaam, bool OpenExclusive, const String& aPrefix);
    // Closes the connection; a failing close is logged, never raised.
    virtual ~TControllerDB();
    TControllerDB(const TControllerDB&) = delete;
    TControllerDB& operator=(const TControllerDB&) = delete;

    // Creates a controller of class T, so that code holding a TControllerDBClass makes the right
    // kind; a descendant may override GetVersion.
    template <class T = TControllerDB>
    static std::unique_ptr<TControllerDB> Create(const String& aDatabasenaam, bool OpenExclusive,
                                                 const String& aPrefix) {
        return std::make_unique<T>(aDatabasenaam, OpenExclusive, aPrefix);
    }

    // The ODBC name prefix: the last line of "ODBCPrefix.txt" beside the program (read as
    // rtl::DecodeText reads text), trimmed of blanks and control characters; empty without the
    // file. Never raises.
    static String odbcPrefix();

    ado::ConnectionPtr DBconnection() const { return _DBConnection; }
    // The connection string of the latest open attempt, as built (with its password).
    String ConnectionString() const { return _ConnectionString; }

    // True when a connection object is assigned (not whether it is open).
    bool CheckConnection() const { return _DBConnection != nullptr; }
    // True when the file DBnaam exists and its owner write bit is clear (read-only). With
    // MakeWritable, such a file is made writable and the database reopened, not exclusive and
    // with odbcPrefix(). Any failure shows "De file ... is niet beschrijfbaar." and returns
    // what was found so far.
    bool CheckWritable(bool MakeWritable);
    // Runs a query and returns its recordset (none without a connection object). A failure
    // raises EKolvaDBError with the SQL text and the driver's message.
    ado::RecordsetPtr OpenQuery(const String& sql);
    // Closes `rs` when it holds a recordset; failures propagate.
    void CloseQuery(ado::RecordsetPtr& rs);
    // Runs a statement and returns the records affected; failures raise EKolvaDBError.
    int QueryExecute(const String& sql);
    // The same, letting the platform's error through unchanged.
    int QueryExecuteWithoutError(const String& sql);
    // Reads "Versie" and "VersieString" of the first row of the table Version into DBversion
    // and DBversionstring. No row or a Null "Versie" raises EKolvaDBError "Databaseversie laat
    // zich niet lezen."; a failing query raises the platform's error.
    virtual void GetVersion();

    TDatabaseType KindOfDB = dbUnknown;
    int DBversion = 0;
    String DBversionstring;
    String DBnaam;

protected:
    ado::ConnectionPtr _DBConnection;
    String _ConnectionString;

private:
    void OpenDatabase(const String& aDatabasenaam, bool OpenExclusive, const String& aPrefix);
    void closeConnection() noexcept;
};

using TControllerDBClass = std::unique_ptr<TControllerDB> (*)(const String&, bool, const String&);

// The folder of the office database, as a rule ending in PathDelim. In order: the machine's
// then the user's value prefix + "_KolvaDataMap" under SOFTWARE\tamsolve\kolva\; else the
// folder of the DBQ file of the data source prefix + "kantoorDatabase"; else the program folder
// followed by "../data/database/". Raises ERegistryException only for a DBQ value that is not
// text. Nothing is cached.
String GetDatabaseFolder();

// True when the machine-wide ODBC data source `name` is registered.
bool DataSourceExists(const String& name);
