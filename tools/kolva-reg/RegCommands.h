#pragma once
// The commands of kolva-reg, in the style of reg.exe:
//   query  KEY [/v NAME | /ve] [/s]
//   add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   delete KEY [/v NAME | /ve | /va] /f
//   import FILE.reg
//   export KEY FILE.reg [/y]
// KEY is HKLM\..., HKEY_LOCAL_MACHINE\..., HKCU\... or HKEY_CURRENT_USER\...; options may
// start with "/" or "-" and are matched without regard to case.

#include <QStringList>
#include <QTextStream>

// Runs one command (the arguments after the program name): results go to `out`, messages to
// `err`. Returns the exit code: 0 on success, 1 on any failure; a failed change leaves the
// registry as it was.
int RunRegCommand(const QStringList& args, QTextStream& out, QTextStream& err);
