#pragma once
// Where the office database lies and which ODBC data sources are registered.

#include "platform/rtl/String.h"

class TControllerDB {
public:
    // The ODBC name prefix: the last line of "ODBCPrefix.txt" beside the program (ANSI text),
    // trimmed of blanks and control characters; empty without the file. Never raises.
    static String odbcPrefix();
};

// The folder of the office database, as a rule ending in PathDelim. In order: the machine's
// then the user's value prefix + "_KolvaDataMap" under SOFTWARE\tamsolve\kolva\; else the
// folder of the DBQ file of the data source prefix + "kantoorDatabase"; else the program folder
// followed by "../data/database/". Raises ERegistryException only for a DBQ value that is not
// text. Nothing is cached.
String GetDatabaseFolder();

// True when the machine-wide ODBC data source `name` is registered.
bool DataSourceExists(const String& name);
