#pragma once
// Where the log file goes: the configured folder where this user can write there, else the
// user's state folder.

#include "platform/rtl/String.h"

namespace foundation::logfile {

// The folder, with a trailing PathDelim, the log of the configured `folder` (empty: the
// program's folder) is written to. Decided once per process for each configured folder: when
// the folder can't be created or written, the log goes to $XDG_STATE_HOME/kolva/ (by default
// ~/.local/state/kolva/) and standard error says so, once per process.
String LogFolderFor(const String& folder);
// The log's own file name, without a folder: the program's name with ".log" for its extension.
String LogFileBaseName();
// Records that creating the log in the folder chosen for `folder` was refused, so that its log
// goes to the state folder from now on. False when it went there already.
bool RefuseLogFolder(const String& folder);

} // namespace foundation::logfile
