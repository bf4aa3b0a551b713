#pragma once
// Loading a library by its Windows name and finding its exports, as LoadLibrary and
// GetProcAddress do. The security libraries "Secur32.dll" and "security.dll" are built into this
// program (the in-process NTLM provider); any other name is a shared object found the way
// dlopen finds it.

#include "platform/rtl/String.h"

#include <memory>

namespace os {

namespace WinError {
inline constexpr quint32 ModNotFound = 126;
inline constexpr quint32 ProcNotFound = 127;
} // namespace WinError

class Library {
public:
    // The library named `name` (compared without regard to case for the built-in ones), or null
    // when none loads; LastLibraryError then says why.
    static std::unique_ptr<Library> Load(const String& name);
    // Unloads a shared object; a built-in library stays.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The address of the export `symbol`; null when the library lacks it (LastLibraryError is
    // then ProcNotFound).
    void* Export(const char* symbol) const;

    // A library built into this program, with its one export.
    struct Builtin;

private:
    Library(void* handle, const Builtin* builtin) : handle_(handle), builtin_(builtin) {}
    void* handle_;
    const Builtin* builtin_;
};

// The Windows error code of this thread's last failed Load or Export.
quint32 LastLibraryError();
// What the system said of this thread's last failed Load or Export, e.g. that the file was not
// found; empty when it said nothing.
String LastLibraryErrorText();

} // namespace os
