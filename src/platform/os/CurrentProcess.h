#pragma once
// What this process can tell about itself: its program, its arguments, its threads and whether a
// debugger watches it. Nothing here raises.

#include "platform/rtl/String.h"

#include <QStringList>

namespace os {

// The full path of the program file this process runs, as the kernel names it; empty when it
// can't be read.
String ProgramImagePath();
// The arguments after the program name, as the kernel handed them to this process; empty when
// they can't be read.
QStringList ProgramArguments();
// The address the program module was loaded at, which stands for its module handle. Looked up
// once.
qint64 ProgramLoadAddress();
// The kernel's id of the calling thread. Asked once per thread; a forked child asks again.
qint64 CurrentThreadId();
// True while a debugger traces this process. Asks the kernel on every call.
bool DebuggerAttached();

} // namespace os
