#pragma once
// File-name helpers. The path separator is "/" (PathDelim); "trailing backslash" in the
// system's rules means a trailing PathDelim here.

#include "platform/rtl/String.h"

namespace rtl {

inline constexpr QChar PathDelim = u'/';

String IncludeTrailingPathDelimiter(const String& path);
String ExcludeTrailingPathDelimiter(const String& path);
// Everything up to and including the last PathDelim; "" when there is none.
String ExtractFilePath(const String& fileName);
// Everything after the last PathDelim.
String ExtractFileName(const String& fileName);
// The extension with its dot ("" when the name has none).
String ExtractFileExt(const String& fileName);
String ChangeFileExt(const String& fileName, const String& extension);
// An absolute path against the current folder, "." and ".." resolved lexically.
String ExpandFileName(const String& fileName);
// Turns the backslashes of a path written the Windows way into PathDelim.
String ToPathDelim(const String& windowsPath);
bool FileExists(const String& fileName); // a file, not a folder
bool DirectoryExists(const String& folder);

} // namespace rtl
