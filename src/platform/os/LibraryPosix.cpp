#include "platform/os/Library.h"
#include "platform/rtl/FileName.h"

#include <QFile>
#include <dlfcn.h>
#include <mutex>
#include <vector>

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

struct Builtins {
    std::mutex mutex;
    std::vector<const Library::Builtin*> entries;
};

// Filled while the program starts, by the facilities it links; read by every Load after.
Builtins& builtins() {
    static Builtins table;
    return table;
}

const Library::Builtin* findBuiltin(const String& fileName) {
    Builtins& table = builtins();
    const std::lock_guard lock(table.mutex);
    for (const Library::Builtin* builtin : table.entries)
        if (fileName.compare(QLatin1String(builtin->name), Qt::CaseInsensitive) == 0)
            return builtin;
    return nullptr;
}

} // namespace

void Library::AddBuiltins(std::span<const Builtin> added) {
    Builtins& table = builtins();
    const std::lock_guard lock(table.mutex);
    for (const Builtin& builtin : added)
        table.entries.push_back(&builtin);
}

std::unique_ptr<Library> Library::Load(const String& name) {
    if (const Builtin* builtin = findBuiltin(rtl::ExtractFileName(name)))
        return std::unique_ptr<Library>(new Library(nullptr, builtin));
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
