#pragma once
// Read-only subtrees of the registry served from outside the hive files.

#include "platform/registry/Registry.h"

#include <utility>
#include <vector>

namespace registry {

// One key of a view with its values and subkeys; views build the whole subtree afresh for
// every question, so they always answer what their source says now.
struct ViewKey {
    String name;
    std::vector<std::pair<String, TRegValue>> values;
    std::vector<ViewKey> subkeys;

    // Case-insensitive lookups; null when absent.
    const ViewKey* subkey(const String& key) const;
    const TRegValue* value(const String& valueName) const;
};

struct RegistryView {
    HKEY root;
    QStringList mount; // the path of the view's top key below the root
    ViewKey (*load)(); // the top key, named like the last name of `mount`
};

// Every view of the registry.
const std::vector<RegistryView>& RegistryViews();

// HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI from unixODBC's system odbc.ini.
ViewKey LoadOdbcDataSources();

// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders from the
// user's XDG folders.
ViewKey LoadShellFolders();

} // namespace registry
