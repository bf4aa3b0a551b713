#pragma once
// Getting written data onto the disk. A long file has its writing-out started while it is still
// being written, so that waiting for all of it at the end has little left to wait for.

#include <QtGlobal>

namespace os {

// Asks the system to start writing out bytes [offset, offset + length) of the open file
// `descriptor`, without waiting for them. False when it cannot (a pipe, a file system without
// it); nothing is lost then, the wait below still covers the bytes.
bool StartWriteOut(int descriptor, qint64 offset, qint64 length);
// Waits until the data written to the open file `descriptor` is on the disk. 0, or the system
// error number of the failure (a full disk, a device error).
int WaitForWriteOut(int descriptor);

} // namespace os
