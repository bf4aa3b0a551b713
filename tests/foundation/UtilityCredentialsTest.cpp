// Credential validation: the whole exchange against an account store in a temporary registry,
// the loading rules of the security library, and what is left behind.

#include "foundation/UtilityCredentials_p.h"
#include "foundation/u_Utility.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

namespace credentials = foundation::credentials;

// The NT hashes of "Password" and of "geheim€".
constexpr char kStore[] =
    "User:1000:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:A4F49C406510BDCAB6824EE7C30FD852:[U          ]:"
    "LCT-5F5E1000:\n"
    "Off:1001:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:A4F49C406510BDCAB6824EE7C30FD852:[DU         ]:"
    "LCT-5F5E1000:\n"
    "J\xC3\xB6ran:1002:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:540B5102E29FFC327524AD46E6EDCE8D:"
    "[U          ]:LCT-5F5E1000:\n";

// A new fixture is built for each test, so a store that one test opens to others or deletes is
// written again before the next.
class Credentials : public ::testing::Test {
protected:
    // A validation finds the accounts through the registry value, so both the value and the file
    // it names must be in place before the test body runs. A failed ASSERT here ends SetUp and
    // keeps the test body from running.
    void SetUp() override {
        TRegistry registry;
        registry.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        registry.WriteString(QStringLiteral("NtlmAccountStore"), store());
        kolva::test::WriteFile(store(), kStore);
        // The mode is set explicitly, so it does not depend on the umask. A store that others can
        // read and write is refused, which would turn each expected success into a failure.
        QFile::setPermissions(store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString store() const { return registry_.path() + QStringLiteral("/accounts.smbpasswd"); }

    // As a member it exists before SetUp and outlives the test body, so the path that store()
    // builds from it stays valid throughout.
    kolva::test::TempRegistry registry_;
};

TEST_F(Credentials, RightWrongAndUnknown) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
        const char16_t* domain;
        bool valid;
    };
    // User names match in any case, passwords only exactly, down to a trailing space. "Off" has
    // the same hash as "User", so its refusal comes from the D in its flags. The last row has the
    // right name and password and fails through its domain alone, while KANTOOR passes.
    const Case cases[] = {
        {u"User", u"Password", u"", true},
        {u"User", u"Password", u"KANTOOR", true},
        {u"uSeR", u"Password", u"", true},
        {u"Jöran", u"geheim€", u"", true},
        {u"User", u"password", u"", false},
        {u"User", u"Password ", u"", false},
        {u"User", u"", u"", false},
        {u"Nobody", u"Password", u"", false},
        {u"Off", u"Password", u"", false},
        {u"", u"", u"", false},
        {u"Jöran", u"geheimł", u"", false}, // ł is not in the ANSI code page
        {u"User", u"Password", u"Dømæne\u0100", false},
    };
    for (const Case& c : cases) {
        const String user = QString::fromUtf16(c.user);
        EXPECT_EQ(TUtility::ValidateUserCredentials(user, QString::fromUtf16(c.password),
                                                    QString::fromUtf16(c.domain)),
                  c.valid)
            << user.toStdString() << " / " << QString::fromUtf16(c.password).toStdString();
        // Checked after each case, since a refused validation must take its records off the shared
        // list just as a successful one does.
        EXPECT_TRUE(credentials::Records().Empty());
    }
}

TEST_F(Credentials, AStoreThatCannotBeTrustedOrReadHoldsNoAccounts) {
    // The contents stay as they were, so only the access for others can make this otherwise
    // correct login fail.
    QFile::setPermissions(store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther);
    EXPECT_FALSE(TUtility::ValidateUserCredentials(u"User"_s, u"Password"_s, {}));
    // The registry still names the file, so this is a configured store that is missing. That also
    // gives false rather than an exception.
    QFile::remove(store());
    EXPECT_FALSE(TUtility::ValidateUserCredentials(u"User"_s, u"Password"_s, {}));
    EXPECT_TRUE(credentials::Records().Empty());
}

// XOR with the same value undoes itself: 'A' is 0x41, masked 0x1B, and 0x1B ^ 0x5A is 0x41 again.
// As the mask is not zero, a masked byte never equals its plain form.
constexpr char kMask = 0x5A;

// Whether any readable, writable memory of this process holds the bytes that `masked` holds
// each XOR kMask; the bytes themselves are never put together here.
bool memoryHolds(const QByteArray& masked) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly) || masked.isEmpty())
        return false;
    // Memory is read through this file and not through pointers, so a range that cannot be read
    // gives an error from pread instead of a crash.
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    const size_t size = size_t(masked.size());
    // Reads `size` bytes from `at`, so the caller must make sure that many are left in the chunk.
    const auto matchesAt = [&](const char* at) {
        for (size_t k = 0; k < size; ++k)
            if (char(at[k] ^ kMask) != masked[qsizetype(k)])
                return false;
        return true;
    };
    bool found = false;
    std::vector<char> chunk(1 << 20);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The first field is the address range and the second the access rights, such as "rw-p".
        // The empty piece after the last newline gives a single field and is skipped here.
        if (found || fields.size() < 2 || !fields[1].startsWith("rw"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quint64 begin = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        if (end - begin > (quint64(512) << 20)) // the sanitizers' shadow, never the heap
            continue;
        for (quint64 at = begin; at < end && !found;) {
            const size_t want = size_t(std::min<quint64>(chunk.size(), end - at));
            const ssize_t got = pread(mem, chunk.data(), want, off_t(at));
            // The size is cast to signed so that a failed read, -1, counts as too short. This is
            // also the normal way out of the loop: after the last chunk size - 1 bytes remain, too
            // few for a match.
            if (got < ssize_t(size))
                break;
            const char first = char(masked[0] ^ kMask);
            // One past the last position where a full match still fits. For 32 bytes in a full
            // chunk of 1048576 that leaves 1048545 starting positions.
            const char* limit = chunk.data() + got - size + 1;
            for (const char* p = chunk.data(); p < limit && !found; ++p) {
                // Jumps to the next byte that could begin a match, so the full comparison runs
                // only there. The null check must come before the loop's ++p.
                p = static_cast<const char*>(std::memchr(p, first, size_t(limit - p)));
                if (!p)
                    break;
                found = matchesAt(p);
            }
            // The chunks overlap, so that bytes across a border are seen.
            at += quint64(size_t(got) - size + 1);
        }
    }
    close(mem);
    return found;
}

TEST_F(Credentials, AWrongPasswordLeavesNoTrace) {
    // Built character by character, so that its 8-bit form exists nowhere unless a validation
    // made it and left it behind.
    String password;
    const quint32 salt = QRandomGenerator::global()->generate();
    QByteArray masked;
    for (int i = 0; i < 48; ++i) {
        // Capitals at even and small letters at odd positions, all ASCII, so the cast to char
        // below gives the 8-bit form. With salt 100, i = 0 gives 100 % 26 = 22, 'W', and i = 1
        // gives 50 % 26 = 24, 'y'.
        const char16_t c = char16_t('A' + (salt >> (i % 24)) % 26 + (i % 2) * 32);
        password.append(QChar(c));
        // The allocator may reuse the first bytes of freed memory for itself; the rest tells.
        if (i >= 16)
            masked.append(char(c ^ kMask));
    }
    ASSERT_FALSE(TUtility::ValidateUserCredentials(u"User"_s, password, u"KANTOOR"_s));
    ASSERT_TRUE(TUtility::ValidateUserCredentials(u"User"_s, u"Password"_s, {}));
    // The password itself is still alive, but in UTF-16, with a zero byte after each letter, so it
    // does not match the 32 adjacent bytes searched for.
    EXPECT_FALSE(memoryHolds(masked)) << "the password's ANSI form was left in memory";
    // The check itself finds what is there.
    QByteArray planted(masked.size(), Qt::Uninitialized);
    // The plain bytes may be put together only now, after the first search. Finding them shows
    // that the false above was a real answer, since memoryHolds also gives false when it cannot
    // open the maps.
    for (qsizetype i = 0; i < masked.size(); ++i)
        planted[i] = char(masked[i] ^ kMask);
    EXPECT_TRUE(memoryHolds(masked));
    planted.fill(0);
}

TEST_F(Credentials, OneValidationAtATime) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 5; ++i) {
                // Neighbouring threads start on opposite answers: thread 0 goes right, wrong,
                // right, wrong, right, and thread 1 the reverse. If one validation picked up
                // another's records, the result could differ from `right`.
                const bool right = (t + i) % 2 == 0;
                if (TUtility::ValidateUserCredentials(
                        u"User"_s, right ? u"Password"_s : u"Wachtwoord"_s, {}) != right)
                    ++wrong;
            }
        });
    // The threads hold a reference to `wrong`, so they must have ended before it is read or goes
    // out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(credentials::Records().Empty());
}

// Whether a shared object at `path` is mapped into this process.
bool isMapped(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

TEST_F(Credentials, LibrariesThatCannotServe) {
    EXPECT_EQ(credentials::SecurityLibraryName(), u"Secur32.dll");

    const QString nosec = kolva::test::HelperProgram(QStringLiteral("nosec.so"));
    // ValidateWith turns into false what LoadSecurityInterface, called directly below, reports as
    // an exception.
    EXPECT_FALSE(credentials::ValidateWith(nosec, u"User"_s, u"Password"_s, {}));
    EXPECT_FALSE(isMapped(nosec)) << "freed again";
    try {
        credentials::LoadSecurityInterface(nosec);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // 127 is the Windows error code for a procedure that was not found.
        EXPECT_EQ(e.Message(), u"Couldn't get sec init routine: 127");
    }
    // The library must be released on the way out through the exception as well, not only after a
    // normal return.
    EXPECT_FALSE(isMapped(nosec));

    const QString nulltable = kolva::test::HelperProgram(QStringLiteral("nulltable.so"));
    try {
        credentials::LoadSecurityInterface(nulltable);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Couldn't init package");
    }
    EXPECT_FALSE(isMapped(nulltable));

    // A library that cannot be found is no exception: the result simply has an empty `library`,
    // which callers must check before they use the table.
    EXPECT_FALSE(credentials::LoadSecurityInterface(u"missing.dll"_s).library);
    EXPECT_FALSE(credentials::ValidateWith(u"missing.dll"_s, u"User"_s, u"Password"_s, {}));
    EXPECT_TRUE(credentials::Records().Empty());

    const auto security = credentials::LoadSecurityInterface(u"security.dll"_s);
    ASSERT_TRUE(security.library);
    EXPECT_EQ(security.maxToken, 2888u);
}

TEST_F(Credentials, StepsWithoutTheirRecordFail) {
    const auto security = credentials::LoadSecurityInterface(u"Secur32.dll"_s);
    unsigned char out[16];
    quint32 count = sizeof out;
    bool done = false;
    // The table is a working one, but no record was added under either number, so both steps must
    // report failure by their result.
    EXPECT_FALSE(credentials::GenClientContext(security.table, credentials::kClient, nullptr,
                                               nullptr, 0, out, count, done));
    EXPECT_FALSE(credentials::GenServerContext(security.table, credentials::kServer, out, 0, out,
                                               count, done));
}

TEST(AuthRecordList, NewestFirstAndRemovalByNumber) {
    credentials::AuthRecordList list;
    EXPECT_TRUE(list.Empty());
    auto first = std::make_unique<credentials::AuthRecord>();
    // The addresses are taken before the moves, which leave the unique_ptrs empty. The objects
    // stay where they are, so the pointers still identify them in the list.
    auto* firstAddress = first.get();
    auto second = std::make_unique<credentials::AuthRecord>();
    auto* secondAddress = second.get();
    ASSERT_TRUE(list.Add(0, std::move(first)));
    ASSERT_TRUE(list.Add(0, std::move(second)));
    ASSERT_TRUE(list.Add(1, std::make_unique<credentials::AuthRecord>()));
    EXPECT_EQ(list.Find(0), secondAddress) << "the newest entry comes first";
    // Of two records with number 0 only the newest goes, so the older one is found again. The
    // returned owner dies at the end of this statement, and secondAddress must not be followed
    // after it.
    EXPECT_EQ(list.Remove(0).get(), secondAddress);
    EXPECT_EQ(list.Find(0), firstAddress);
    EXPECT_TRUE(list.Remove(1));
    EXPECT_FALSE(list.Remove(1));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_TRUE(list.Empty());
}

} // namespace
