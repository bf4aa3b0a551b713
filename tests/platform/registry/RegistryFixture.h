#pragma once
// Shared by the registry tests: a fresh pair of hives for every test, error capture, and a
// writer stopped halfway.

#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kolva::test {

class RegistryTest : public ::testing::Test {
protected:
    QString machineHive() const { return registry_.path() + "/machine.hive"; }
    QString userHive() const { return registry_.path() + "/user.hive"; }
    TempRegistry registry_;
};

// The message of the ERegistryException that `f` raises, or "(no error)".
template <class F> QString RegistryError(F&& f) {
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Sets a file's or folder's permission bits and puts the old ones back afterwards.
class ScopedMode {
public:
    ScopedMode(const QString& path, mode_t mode) : path_(path.toLocal8Bit()) {
        struct stat st {};
        ::stat(path_.constData(), &st);
        old_ = st.st_mode & 07777;
        ::chmod(path_.constData(), mode);
    }
    ~ScopedMode() { ::chmod(path_.constData(), old_); }
    ScopedMode(const ScopedMode&) = delete;
    ScopedMode& operator=(const ScopedMode&) = delete;

private:
    QByteArray path_;
    mode_t old_ = 0;
};

// Leaves `hive` as a writer killed halfway leaves it (tests/support/os/interrupted_write.cpp):
// changed pages in the hive and a hot journal beside it, SQLite's header with no writer alive.
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void InterruptWrite(const QString& hive) {
    const qint64 before = QFileInfo(hive).size();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(HelperProgram(QStringLiteral("os-interrupted-write")), {hive});
    ASSERT_TRUE(writer.waitForFinished(120000));
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer was not killed halfway";
    const QByteArray journalHeader("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    ASSERT_TRUE(ReadFile(hive + QStringLiteral("-journal")).startsWith(journalHeader));
    ASSERT_GT(QFileInfo(hive).size(), before) << "the change did not reach the hive";
}

} // namespace kolva::test
