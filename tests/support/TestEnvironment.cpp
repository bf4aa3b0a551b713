/*
 * Manages environment variables and files for tests. TempRegistry combines a temporary folder with
 * a ScopedEnv that points to it.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kolva::test {

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : name_(name) {
    // qgetenv returns an empty array for both unset and empty variables; this check keeps them
    // apart for the destructor.
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        qputenv(name_, *previous_);
    else
        qunsetenv(name_);
}

// dir_ is declared before env_, so the folder exists first and outlives the setting.
TempRegistry::TempRegistry() : env_("KOLVA_REGISTRY_DIR", dir_.path().toLocal8Bit()) {}

QString HelperProgram(const QString& name) {
    return QString::fromLocal8Bit(qgetenv("KOLVA_TEST_BIN")) + u'/' + name;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // An unreadable file looks the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kolva::test
