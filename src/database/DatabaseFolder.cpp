/*
 * Works out where the office database lies and whether a data source is registered, from registry
 * keys and a text file beside the program. GetDatabaseFolder asks productFolder under one root and
 * then the other, and turns to the data source only when both come back empty. The text from
 * odbcPrefix() goes into the value name and the data source name alike, so that one file selects
 * both.
 */
#include "database/DatabaseConnectie.h"
#include "foundation/u_Utility.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/StringList.h"

#include <QFile>

namespace {

const String kProductKey = QStringLiteral("SOFTWARE\\tamsolve\\kolva\\");
const String kOdbcKey = QStringLiteral("\\SOFTWARE\\ODBC\\ODBC.INI\\");

// The product's folder value under `root`; empty when absent or unreadable.
String productFolder(HKEY root, const String& valueName) {
    // A value that cannot be read as text counts as absent, so the search moves on instead of
    // failing.
    try {
        TRegistry registry(KEY_READ);
        registry.setRootKey(root);
        if (!registry.OpenKeyReadOnly(kProductKey) || !registry.ValueExists(valueName))
            return String();
        const String folder = registry.ReadString(valueName);
        // Empty must stay empty: the caller takes it as the sign to try the next source.
        return folder.isEmpty() ? folder : rtl::IncludeTrailingPathDelimiter(folder);
    } catch (const Exception&) {
        return String();
    }
}

} // namespace

String TControllerDB::odbcPrefix() {
    const String fileName =
        rtl::ExtractFilePath(TUtility::AppPath()) + QStringLiteral("ODBCPrefix.txt");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return String();
    TStringList lines;
    lines.setText(rtl::DecodeText(file.readAll()));
    // With the lines "A" and "B" the result is "B"; the count test keeps the index from becoming
    // -1.
    return lines.Count() == 0 ? String() : rtl::Trim(lines[lines.Count() - 1]);
}

String GetDatabaseFolder() {
    const String valueName = TControllerDB::odbcPrefix() + QStringLiteral("_KolvaDataMap");
    String folder = productFolder(HKEY_LOCAL_MACHINE, valueName);
    if (folder.isEmpty())
        folder = productFolder(HKEY_CURRENT_USER, valueName);
    if (!folder.isEmpty())
        return folder;

    // The default comes first and stands unless the data source key opens below.
    folder = rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(TUtility::AppPath())) +
             QStringLiteral("../data/database/");
    TRegistry registry(KEY_READ);
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    if (registry.OpenKeyReadOnly(kOdbcKey + TControllerDB::odbcPrefix() +
                                 QStringLiteral("kantoorDatabase"))) {
        folder = rtl::ExtractFilePath(registry.ReadString(QStringLiteral("DBQ")));
        registry.CloseKey();
    }
    return folder;
}

bool DataSourceExists(const String& name) {
    TRegistry registry(KEY_READ);
    registry.setRootKey(HKEY_LOCAL_MACHINE);
    // A key that exists but cannot be opened for reading also counts as not registered.
    const bool exists = registry.OpenKeyReadOnly(kOdbcKey + name);
    registry.CloseKey();
    return exists;
}
