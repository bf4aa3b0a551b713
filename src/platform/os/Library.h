#pragma once
// Loading a library by its Windows name and finding its exports, as LoadLibrary and
// GetProcAddress do. A name the program has a built-in library for gives that one (a program that
// links kolva_accounts has the security libraries "Secur32.dll" and "security.dll" of the
// in-process NTLM provider, platform/accounts); any other name is a shared object found the way
// dlopen finds it.

#include "platform/rtl/String.h"

#include <memory>
#include <span>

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
    struct Builtin {
        const char* name; // the file name Load answers to, compared without regard to case
        const char* exportName;
        void* address;
    };
    // Makes `builtins` loadable by their names from now on, before any shared object of the
    // name. The table must live as long as the process (static storage): loaded libraries keep
    // pointing into it. The facility that carries a built-in library adds it once, when the
    // program starts, so that which ones a program has follows from what it links.
    static void AddBuiltins(std::span<const Builtin> builtins);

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
