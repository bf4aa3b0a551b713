#pragma once
// Starting files the way the Windows shell does: programs directly, documents through the
// desktop's opener, elevation through pkexec. Results are the shell's codes.

#include "platform/os/ChildProcess.h"
#include "platform/rtl/String.h"

#include <QStringList>
#include <QtGlobal>

namespace os {

// The shell's result codes; every value above 32 means success.
namespace ShellResult {
inline constexpr quintptr OutOfResources = 0;
inline constexpr quintptr FileNotFound = 2;
inline constexpr quintptr PathNotFound = 3;
inline constexpr quintptr AccessDenied = 5;
inline constexpr quintptr OutOfMemory = 8;
inline constexpr quintptr BadFormat = 11;
inline constexpr quintptr SharingViolation = 26;
inline constexpr quintptr NoAssociation = 31;
inline constexpr quintptr Started = 42;
} // namespace ShellResult

// Splits a parameter string by the Windows command-line rules: blanks and tabs separate
// arguments outside double quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes quoting, 2n+1 give n backslashes and a literal quote; other backslashes
// are literal; "" inside quotes is a literal quote; an unclosed quote runs to the end.
QStringList SplitCommandLine(const String& commandLine);

// ShellExecute. `verb` "open" or empty: an executable file is started directly with the
// arguments of `params`, never through a command interpreter; any other file (or a folder) is
// handed to xdg-open without `params`, as the shell ignores them for documents. "runas": an
// executable file is started through pkexec. The process runs in its own session, in
// `directory` when given, else in the current folder, inheriting no descriptors beyond the
// standard three. A file name without a folder is looked for in that folder first, then
// (programs only) along PATH as ProgramSearch_p.h searches it, where xdg-open and pkexec are looked
// for too; a relative path is taken against that folder. Does not wait for the started program; its
// process is reaped when it ends. `showCmd` (the Windows show mode) has no meaning here and is
// ignored. Returns ShellResult::Started on success, else FileNotFound, PathNotFound (also for a
// missing `directory`), AccessDenied (also for "runas" without pkexec), NoAssociation (a document
// and no xdg-open, "runas" on a document, an unknown verb), BadFormat (a file the system cannot
// run), OutOfMemory, SharingViolation (a program being written) or OutOfResources.
quintptr ShellExecute(const String& verb, const String& file, const String& params,
                      const String& directory, int showCmd);

// ShellExecute that hands the started process (the program itself, xdg-open or pkexec) to
// `process` on success, to wait for; `process` is left alone on failure.
quintptr ShellExecuteEx(const String& verb, const String& file, const String& params,
                        const String& directory, int showCmd, ChildProcess& process);

} // namespace os
