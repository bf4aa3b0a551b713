#pragma once
// Fixtures shared by the test programs.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace kolva::test {

// Sets an environment variable for the lifetime of the object and restores it afterwards.
class ScopedEnv {
public:
    // Sets `name` to `value`, or unsets it for std::nullopt.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// A temporary folder holding both registry hives, selected through KOLVA_REGISTRY_DIR.
class TempRegistry {
public:
    TempRegistry();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedEnv env_;
};

// The folder of the helper programs built beside the tests.
QString HelperProgram(const QString& name);

// Writes `bytes` to `path`, creating missing folders; fails the test on error.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

} // namespace kolva::test
