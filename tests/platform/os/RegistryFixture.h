#pragma once
// Shared by the registry tests: a fresh pair of hives for every test, and error capture.

#include "platform/os/Registry.h"
#include "support/TestEnvironment.h"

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

} // namespace kolva::test
