#pragma once
// Finding a program file by its bare name along PATH: the one search that every way of starting
// a program uses, so that what runs does not depend on which way a caller took.
//
// PATH is taken as execvp takes it with one exception: an empty entry is skipped, never read as
// the current folder, so a program that happens to lie in the current folder is not run by
// accident. Without PATH the system's default search path (confstr _CS_PATH) is used.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace os {

// The folders PATH names, in order and without empty entries; the system's default search path
// when PATH is not set.
QList<QByteArray> ProgramSearchFolders();

// 0 when `path` is a file that may be run (anything but a folder, with execute permission), else
// the Windows code of why not: 2 file not found, 3 path not found (its folder is missing),
// 5 access denied (a folder or a file without execute permission), or the code of the system's
// error.
quint32 CheckProgramFile(const QByteArray& path);

// Looks for the file `name` in each of `folders` in turn (a relative folder against the current
// one). Returns 0 and sets `path` (absolute) to the first program found, else FileNotFound, or
// the code of the last match that could not be run (access denied, say).
quint32 FindProgramIn(const QList<QByteArray>& folders, const QByteArray& name, QByteArray& path);

} // namespace os
