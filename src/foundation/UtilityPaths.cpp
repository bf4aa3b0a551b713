/*
 * Derives the program's folders from its executable, tests its switches, and resolves paths and
 * file sizes. AppRoot takes its folder from AppPath, and OutputRoot and KolvaRoot cut that folder
 * at a marker, so all of them follow the place the program was started from. The rules in the
 * detail namespace take their input as arguments and need no running process to consult.
 */
#include "foundation/UtilityPaths.h"

#include "platform/os/CurrentProcess.h"
#include "platform/rtl/FileName.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace foundation::detail {

// Removes the first occurrence wherever it stands, not just at the front.
String StripLongPathPrefix(const String& path) {
    const qsizetype at = path.indexOf(QStringLiteral("\\\\?\\"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return path;
    String result = path;
    result.remove(at, 4);
    return result;
}

// The marker must be in upper case, since only the root is converted. The cut is made in the root
// as given, so its own case survives.
String CutBefore(const String& root, const String& marker) {
    const qsizetype at = rtl::UpperCase(root).indexOf(marker);
    return at < 0 ? root : root.left(at);
}

// Because the arguments are joined, a parameter holding a blank can match across two of them.
bool CommandLineHasParameter(const QStringList& arguments, const String& param) {
    String joined;
    for (const String& argument : arguments)
        joined += argument + u' ';
    const String haystack = rtl::UpperCase(rtl::Trim(joined));
    return haystack.contains(u'/' + rtl::UpperCase(rtl::Trim(param)));
}

} // namespace foundation::detail

String TUtilityPaths::AppPath() {
    // Asked of the system on the first call only, then kept for the life of the process.
    static const String path = foundation::detail::StripLongPathPrefix(os::ProgramImagePath());
    return path;
}

String TUtilityPaths::AppRoot() {
    String root = rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(AppPath()));
    if (root.startsWith(QStringLiteral("\\\\?\\")))
        root.remove(0, 4);
    return root;
}

String TUtilityPaths::OutputRoot() {
    return foundation::detail::CutBefore(AppRoot(), QStringLiteral("EXE"));
}

String TUtilityPaths::KolvaRoot() {
    // From "/srv/kolva/output/exe/" this gives "/srv/kolva/", where OutputRoot gives
    // "/srv/kolva/output/".
    return foundation::detail::CutBefore(AppRoot(), QStringLiteral("OUTPUT"));
}

// Works on the text alone: symbolic links are not looked up and the path need not exist.
// "/a//b/../c/" becomes "/a/c/".
String TUtilityPaths::CanonicalizePath(const String& path) {
    constexpr qsizetype kPathLimit = 4095;
    const bool absolute = path.startsWith(rtl::PathDelim);
    QStringList kept;
    const QStringList segments = path.split(rtl::PathDelim);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const String& segment = segments[i];
        const bool last = i + 1 == segments.size();
        // Doubled delimiters vanish here. An empty last segment stays, as joining it restores the
        // closing delimiter.
        if (segment == u"." || (segment.isEmpty() && i > 0 && !last))
            continue;
        if (segment == u"..") {
            // A ".." takes back the segment before it. With nothing to take back it is kept in a
            // relative path, as in "../../x", and dropped at the root, so "/../a" becomes "/a".
            if (!kept.isEmpty() && kept.last() != u"..")
                kept.removeLast();
            else if (!absolute)
                kept << segment;
            continue;
        }
        if (!segment.isEmpty() || last)
            kept << segment;
    }
    String result = kept.join(rtl::PathDelim);
    if (absolute)
        result.prepend(rtl::PathDelim);
    // A path ending in "." or ".." names a folder, so it gets a closing delimiter: "/a/b/.." gives
    // "/a/".
    if (path.endsWith(rtl::PathDelim) || path.endsWith(u"/.") || path.endsWith(u"/.."))
        result = rtl::IncludeTrailingPathDelimiter(result);
    return result.size() > kPathLimit ? path : result;
}

bool TUtilityPaths::HasParameter(const String& param) {
    return foundation::detail::CommandLineHasParameter(os::ProgramArguments(), param);
}

qint64 TUtilityPaths::GetFileSize(const String& fileName) {
    const String full = rtl::ExpandFileName(fileName);
    if (full.isEmpty())
        return -1;
    const String pattern = rtl::ExtractFileName(full);
    QFileInfo match(full);
    if (pattern.contains(u'*') || pattern.contains(u'?')) {
        const QDir folder(rtl::ExtractFilePath(full));
        // Sorted by name, so which match comes first does not depend on the order the file system
        // lists them in.
        const QFileInfoList entries = folder.entryInfoList(
            {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
        if (entries.isEmpty())
            return -1;
        match = entries.first();
    } else if (!match.exists()) {
        return -1;
    }
    return match.isDir() ? 0 : match.size();
}
