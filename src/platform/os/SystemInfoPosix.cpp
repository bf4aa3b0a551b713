/*
 * Answers questions about the running process and its host from what the system reports at the
 * time of the call: user and groups, environment, kernel machine name, or a predicate exported by
 * a shared library. The functions keep no state, so they can be called in any order.
 */
#include "platform/os/SystemInfo.h"

#include <QList>
#include <dlfcn.h>
#include <grp.h>
#include <memory>
#include <sys/utsname.h>
#include <unistd.h>

namespace os {

namespace {

bool GroupId(const char* name, gid_t& gid) {
    group entry{};
    group* found = nullptr;
    QByteArray buffer(16384, Qt::Uninitialized);
    if (::getgrnam_r(name, &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return false;
    gid = found->gr_gid;
    return true;
}

} // namespace

bool IsPrivilegedUser() {
    if (::geteuid() == 0)
        return true;
    // A size of 0 only asks for the number of supplementary groups; the second call fills the
    // list. The effective group is appended separately because POSIX does not promise that
    // getgroups includes it.
    const int count = ::getgroups(0, nullptr);
    QList<gid_t> groups(qMax(count, 0));
    if (count > 0 && ::getgroups(count, groups.data()) != count)
        groups.clear();
    groups.append(::getegid());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        gid_t gid;
        if (GroupId(name, gid) && groups.contains(gid))
            return true;
    }
    return false;
}

bool IsRemoteLogin() {
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION");
}

bool Is32BitProcessOn64BitSystem(bool& known) {
    utsname name{};
    known = ::uname(&name) == 0;
    // An 8-byte pointer settles the answer without the machine name; `known` then stays true.
    if (!known || sizeof(void*) != 4)
        return false;
    const QByteArray machine(name.machine);
    return machine == "x86_64" || machine == "aarch64" || machine.startsWith("ppc64") ||
           machine == "s390x" || machine.startsWith("mips64") || machine == "riscv64";
}

bool CallLibraryPredicate(const QByteArray& path, const char* symbol) {
    struct Unload {
        void operator()(void* handle) const { ::dlclose(handle); }
    };
    const std::unique_ptr<void, Unload> library{::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)};
    if (!library)
        return false;
    using Predicate = bool (*)();
    // `library` is destroyed only after the predicate has returned, so its code stays mapped
    // during the call.
    const auto predicate = reinterpret_cast<Predicate>(::dlsym(library.get(), symbol));
    return predicate != nullptr && predicate();
}

} // namespace os
