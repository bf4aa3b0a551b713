// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders as the
// user's XDG folders, the way Wine maps them: the user directories of user-dirs.dirs (Desktop,
// Personal, My Music, My Pictures, My Video, Templates), the XDG base directories for the
// application data folders, the desktop's menu and autostart folders, and for the Windows
// folders a Linux desktop has no counterpart of, a folder of their name under the family's own
// data folder ($XDG_DATA_HOME/kolva). Read afresh for every question, so the view follows the
// environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME) and the file as they are.

#include "platform/registry/RegistryView_p.h"

#include <QDir>
#include <QFile>
#include <map>

using namespace Qt::StringLiterals;

namespace registry {

namespace {

String Home() {
    return QDir::homePath();
}

// An XDG base directory: the variable when it holds an absolute path, else its default.
// QStandardPaths (Qt 6.4) takes a relative value as it stands; the base-directory spec ignores it.
String BaseDir(const char* variable, const String& fallback) {
    const String value = qEnvironmentVariable(variable);
    return value.startsWith(u'/') ? QDir::cleanPath(value) : Home() + u'/' + fallback;
}

// One value of user-dirs.dirs: "$HOME/name" or "/absolute/path", backslash escapes dropped;
// empty for any other form, which the user-dirs tools ignore as well.
String UserDirValue(String quoted) {
    if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"'))
        return String();
    quoted = quoted.mid(1, quoted.size() - 2);
    String path;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'\\' && i + 1 < quoted.size())
            ++i;
        path += quoted[i];
    }
    if (path == u"$HOME"_s || path.startsWith(u"$HOME/"_s))
        return QDir::cleanPath(Home() + path.mid(5));
    return path.startsWith(u'/') ? QDir::cleanPath(path) : String();
}

// The XDG_*_DIR entries of the user's user-dirs.dirs by their middle name (DESKTOP, ...).
// QStandardPaths cannot serve here: it cannot tell a missing entry from its own guess
// (~/Documents, which need not exist), and keeps escapes and relative values as written.
std::map<String, String> UserDirs(const String& configHome) {
    std::map<String, String> dirs;
    QFile file(configHome + u"/user-dirs.dirs"_s);
    if (!file.open(QIODevice::ReadOnly))
        return dirs;
    while (!file.atEnd()) {
        const String line = String::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || eq < 0)
            continue;
        const String name = line.left(eq).trimmed();
        if (!name.startsWith(u"XDG_"_s) || !name.endsWith(u"_DIR"_s))
            continue;
        const String path = UserDirValue(line.mid(eq + 1).trimmed());
        if (!path.isEmpty())
            dirs[name.mid(4, name.size() - 8)] = path;
    }
    return dirs;
}

} // namespace

ViewKey LoadShellFolders() {
    const String config = BaseDir("XDG_CONFIG_HOME", u".config"_s);
    const String data = BaseDir("XDG_DATA_HOME", u".local/share"_s);
    const String cache = BaseDir("XDG_CACHE_HOME", u".cache"_s);
    const std::map<String, String> dirs = UserDirs(config);
    // As xdg-user-dir answers: the desktop defaults to ~/Desktop, every other folder to ~.
    auto userDir = [&](const String& name) {
        const auto found = dirs.find(name);
        if (found != dirs.end())
            return found->second;
        return name == u"DESKTOP"_s ? Home() + u"/Desktop"_s : Home();
    };

    const std::pair<String, String> folders[] = {
        {u"AppData"_s, config},
        {u"Cache"_s, cache},
        {u"Desktop"_s, userDir(u"DESKTOP"_s)},
        {u"Fonts"_s, data + u"/fonts"_s},
        {u"Local AppData"_s, data},
        {u"My Music"_s, userDir(u"MUSIC"_s)},
        {u"My Pictures"_s, userDir(u"PICTURES"_s)},
        {u"My Video"_s, userDir(u"VIDEOS"_s)},
        {u"Personal"_s, userDir(u"DOCUMENTS"_s)},
        {u"Programs"_s, data + u"/applications"_s},
        {u"Start Menu"_s, data + u"/applications"_s},
        {u"Startup"_s, config + u"/autostart"_s},
        {u"Templates"_s, userDir(u"TEMPLATES"_s)},
    };
    ViewKey top{u"Shell Folders"_s, {}, {}};
    for (const auto& [name, path] : folders)
        top.values.emplace_back(name, TRegValue::FromString(path));
    for (const String& name : {u"Cookies"_s, u"Favorites"_s, u"History"_s, u"NetHood"_s,
                               u"PrintHood"_s, u"Recent"_s, u"SendTo"_s})
        top.values.emplace_back(name, TRegValue::FromString(data + u"/kolva/"_s + name));
    return top;
}

} // namespace registry
