// HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI as unixODBC's system data sources.
//
// unixODBC's own profile functions remember the folder of odbc.ini for the life of the process,
// so a change of ODBCSYSINI would go unseen; the file is read here instead, found and parsed
// the way unixODBC does: $ODBCSYSINI/odbc.ini, else the system file the library was built with.

#include "platform/registry/RegistryStore_p.h"
#include "platform/registry/RegistryView_p.h"

#include <QFile>
#include <algorithm>

#ifndef KOLVA_ODBC_SYSTEM_INI
#define KOLVA_ODBC_SYSTEM_INI "/etc/odbc.ini"
#endif

using namespace Qt::StringLiterals;

namespace registry {

namespace {

String SystemOdbcIni() {
    const String folder = qEnvironmentVariable("ODBCSYSINI");
    if (!folder.isEmpty())
        return folder + u"/odbc.ini"_s;
    return QStringLiteral(KOLVA_ODBC_SYSTEM_INI);
}

// Sections of odbc.ini as keys, in file order. A repeated section or attribute counts once,
// the first time, as unixODBC finds the first.
std::vector<ViewKey> ReadSections(const String& fileName) {
    std::vector<ViewKey> sections;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return sections;
    ViewKey* current = nullptr;
    bool skipping = false;
    while (!file.atEnd()) {
        const String line = String::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const String name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            const bool seen = std::any_of(sections.begin(), sections.end(), [&](const ViewKey& k) {
                return Fold(k.name) == Fold(name);
            });
            skipping = seen || !SplitKeyPath(name) || name.contains(u'\\');
            if (!skipping) {
                sections.push_back(ViewKey{name, {}, {}});
                current = &sections.back();
            }
            continue;
        }
        if (!current || skipping)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const String attribute = (eq < 0 ? line : line.left(eq)).trimmed();
        if (!attribute.isEmpty() && !current->value(attribute))
            current->values.emplace_back(
                attribute, TRegValue::FromString(eq < 0 ? String() : line.mid(eq + 1).trimmed()));
    }
    return sections;
}

} // namespace

ViewKey LoadOdbcDataSources() {
    ViewKey top{u"ODBC.INI"_s, {}, ReadSections(SystemOdbcIni())};
    // As on Windows, "ODBC Data Sources" names every data source with its driver, unless the
    // file keeps such a section itself.
    const String listName = u"ODBC Data Sources"_s;
    if (!top.subkey(listName)) {
        ViewKey list{listName, {}, {}};
        for (const ViewKey& source : top.subkeys) {
            const TRegValue* driver = source.value(u"Driver"_s);
            list.values.emplace_back(source.name, driver ? *driver : TRegValue::FromString({}));
        }
        top.subkeys.push_back(std::move(list));
    }
    return top;
}

} // namespace registry
