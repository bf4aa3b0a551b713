/*
 * Gives Windows-style library loading over dlopen, with a small table of built-in libraries that
 * is searched first. A Library holds either a loader handle or a pointer into that table, never
 * both, and Export and the destructor choose their path by which one is set. Failures leave a code
 * and a text in per-thread variables.
 */
#include "platform/os/Library.h"
#include "platform/os/NtlmPackage_p.h"
#include "platform/rtl/FileName.h"

#include <QFile>
#include <dlfcn.h>

namespace os {

namespace {

// One pair for each thread, so threads don't overwrite each other's errors. Success does not reset
// them; they mean something only after a failure.
thread_local quint32 lastError = 0;
thread_local String lastErrorText;

// Keeps `error` and, for a failure of the dynamic loader, its own account of it.
void NoteFailure(quint32 error, bool fromLoader) {
    lastError = error;
    // dlerror hands out its message once and then clears it, so it is copied at once. A built-in
    // library's failure never went through the loader and gets no text.
    const char* text = fromLoader ? dlerror() : nullptr;
    lastErrorText = text != nullptr ? String::fromLocal8Bit(text) : String();
}

} // namespace

struct Library::Builtin {
    const char* name;
    const char* exportName;
    void* address;
};

namespace {

// Programs ask for the security library by either of its Windows names.
const Library::Builtin kBuiltins[] = {
    {"secur32.dll", "InitSecurityInterfaceA",
     reinterpret_cast<void*>(&ntlm::InitSecurityInterfaceA)},
    {"security.dll", "InitSecurityInterfaceA",
     reinterpret_cast<void*>(&ntlm::InitSecurityInterfaceA)},
};

} // namespace

std::unique_ptr<Library> Library::Load(const String& name) {
    // Only the file name is compared, so a folder in front of a built-in name is ignored; dlopen
    // below gets the name in full.
    const String fileName = rtl::ExtractFileName(name);
    for (const Builtin& builtin : kBuiltins)
        if (fileName.compare(QLatin1String(builtin.name), Qt::CaseInsensitive) == 0)
            return std::unique_ptr<Library>(new Library(nullptr, &builtin));
    // RTLD_NOW makes unresolved symbols fail the load here rather than at a later call.
    void* handle = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        NoteFailure(WinError::ModNotFound, true);
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle, nullptr));
}

Library::~Library() {
    // Addresses got from Export must not be used once the shared object is unloaded.
    if (handle_)
        dlclose(handle_);
}

void* Library::Export(const char* symbol) const {
    void* address = nullptr;
    // Export names are compared with regard to case, unlike library names.
    if (builtin_)
        address = qstrcmp(builtin_->exportName, symbol) == 0 ? builtin_->address : nullptr;
    else
        address = dlsym(handle_, symbol);
    if (!address)
        NoteFailure(WinError::ProcNotFound, builtin_ == nullptr);
    return address;
}

quint32 LastLibraryError() {
    return lastError;
}

String LastLibraryErrorText() {
    return lastErrorText;
}

} // namespace os
