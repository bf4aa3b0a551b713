/*
 * Splits and joins paths as plain text; only ExpandFileName, which reads the current folder, and
 * the two existence checks look beyond the string.
 */
#include "platform/rtl/FileName.h"

#include <QDir>
#include <QFileInfo>

namespace rtl {

String IncludeTrailingPathDelimiter(const String& path) {
    // An empty path becomes "/", the root.
    return path.endsWith(PathDelim) ? path : path + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& path) {
    // The size check keeps the root "/" whole.
    return path.endsWith(PathDelim) && path.size() > 1 ? path.left(path.size() - 1) : path;
}

String ExtractFilePath(const String& fileName) {
    // With no delimiter lastIndexOf gives -1, so the length is 0 here and ExtractFileName starts
    // at 0 and returns the whole name.
    return fileName.left(fileName.lastIndexOf(PathDelim) + 1);
}

String ExtractFileName(const String& fileName) {
    return fileName.mid(fileName.lastIndexOf(PathDelim) + 1);
}

String ExtractFileExt(const String& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot in a folder name does not count: "a.b/c" has no extension, while ".profile" is all
    // extension.
    return dot > fileName.lastIndexOf(PathDelim) ? fileName.mid(dot) : String();
}

String ChangeFileExt(const String& fileName, const String& extension) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const String stem = dot > fileName.lastIndexOf(PathDelim) ? fileName.left(dot) : fileName;
    return stem + extension;
}

String ExpandFileName(const String& fileName) {
    if (fileName.isEmpty())
        return fileName;
    const String absolute =
        QDir::isAbsolutePath(fileName) ? fileName : QDir::currentPath() + PathDelim + fileName;
    String clean = QDir::cleanPath(absolute);
    // cleanPath drops a trailing delimiter, so one the caller wrote is put back.
    if (fileName.endsWith(PathDelim))
        clean = IncludeTrailingPathDelimiter(clean);
    return clean;
}

String ToPathDelim(const String& windowsPath) {
    String path = windowsPath;
    path.replace(u'\\', PathDelim);
    return path;
}

bool FileExists(const String& fileName) {
    const QFileInfo info(fileName);
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const String& folder) {
    return QFileInfo(folder).isDir();
}

} // namespace rtl
