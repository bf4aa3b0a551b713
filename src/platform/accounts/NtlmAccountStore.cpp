/*
 * Finds one account's NT hash in an smbpasswd-style text file. A lookup reads the file afresh into
 * one SecretBytes, then walks it line by line through string views that point into that buffer, so
 * the buffer has to outlive the views. The first line whose name matches decides the answer,
 * whatever it yields. An unreadable file, an unknown name, a barred account and a malformed hash
 * all come out as the same empty result.
 */
#include "platform/accounts/NtlmAccountStore.h"

#include "platform/registry/InstallPaths.h"
#include "platform/registry/Settings.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace os::ntlm {

namespace {

// 16777216 bytes; a larger file counts as unreadable, which also bounds the single allocation made
// for the store.
constexpr qint64 kLargestStore = 16 * 1024 * 1024;

// The whole store, or empty when it cannot be read or is not to be trusted.
SecretBytes readStore(const String& path) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    SecretBytes content;
    struct stat info {};
    // The checks go through the open descriptor, so they hold for the very file that is read
    // below, even if the path is pointed elsewhere meanwhile. Mode 0660 passes, 0666 does not.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWOTH) &&
        info.st_size > 0 && info.st_size <= kLargestStore) {
        content = SecretBytes(qsizetype(info.st_size));
        qsizetype done = 0;
        // read may deliver less than asked or be interrupted by a signal, so it is repeated until
        // the size seen by fstat is reached.
        while (done < content.size()) {
            const ssize_t n = read(fd, content.data() + done, size_t(content.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A file that shrank since fstat, or a read error, gives no store rather than part of one.
        if (done != content.size())
            content.clear();
    }
    close(fd);
    return content;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

SecretBytes parseHash(std::string_view hex) {
    if (hex.size() != 32)
        return {};
    SecretBytes hash(16);
    for (size_t i = 0; i < 16; ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        // A field of 32 "X" passes the length test but ends here, as X is no hex digit.
        if (hi < 0 || lo < 0)
            return {};
        // The high digit comes first: "8a" gives 8 << 4 | 10 = 138.
        hash.data()[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return hash;
}

bool isUserAccount(std::string_view flags) {
    if (flags.empty())
        return true;
    if (flags.front() != '[')
        return false;
    // "[U ]" passes, "[DU ]" and "[W ]" do not.
    return flags.find('U') != flags.npos && flags.find('D') == flags.npos &&
           flags.find('L') == flags.npos;
}

// Splits `line` at ":" into at most `count` fields; returns how many it found.
int splitFields(std::string_view line, std::string_view* fields, int count) {
    int found = 0;
    while (found < count) {
        const size_t colon = line.find(':');
        // Without a further colon, substr takes the whole remainder. With count 5, text after the
        // fifth colon is ignored.
        fields[found++] = line.substr(0, colon);
        if (colon == line.npos)
            break;
        line.remove_prefix(colon + 1);
    }
    return found;
}

} // namespace

String AccountStorePath() {
    return ReadKolvaSetting(QStringLiteral("NtlmAccountStore"),
                            String::fromUtf8(kKolvaConfigFolder) +
                                QStringLiteral("/ntlm.smbpasswd"));
}

SecretBytes FindAccountHash(const String& path, QStringView user) {
    if (user.isEmpty())
        return {};
    const SecretBytes store = readStore(path);
    std::string_view rest(reinterpret_cast<const char*>(store.data()), size_t(store.size()));
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its newline; npos + 1 would wrap to 0, remove nothing and loop
        // for ever.
        rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string_view fields[5];
        const int count = splitFields(line, fields, 5);
        if (count < 4)
            continue;
        const String name = String::fromUtf8(fields[0].data(), qsizetype(fields[0].size()));
        if (name.compare(user, Qt::CaseInsensitive) != 0)
            continue;
        // Returns instead of going on, so a later line of the same name cannot revive a disabled
        // account.
        if (!isUserAccount(count == 5 ? fields[4] : std::string_view()))
            return {};
        return parseHash(fields[3]);
    }
    return {};
}

} // namespace os::ntlm
