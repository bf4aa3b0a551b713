/*
 * Looks up the effective user ID in the user database and decodes its login name from the local
 * 8-bit encoding.
 */
#include "platform/os/UserIdentity.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace os {

String CurrentUserName() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure; 16384 bytes serve then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return String();
    return String::fromLocal8Bit(found->pw_name);
}

} // namespace os
