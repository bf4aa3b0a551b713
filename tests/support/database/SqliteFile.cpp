/*
 * Opens or creates one SQLite file and runs the given statements on it, stopping at the first that
 * fails.
 */
#include "support/database/SqliteFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace kolva::test {

void CreateDatabase(const QString& path, const QStringList& statements) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.toUtf8().constData(), &raw);
    // Owned before the result is checked, because sqlite3_open usually hands back a handle even
    // when it fails, and that too must be closed.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    ASSERT_EQ(rc, SQLITE_OK) << path.toStdString();
    // An empty file is no database yet; a schema makes it one.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=1", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const QString& statement : statements)
        ASSERT_EQ(sqlite3_exec(raw, statement.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << statement.toStdString() << ": " << sqlite3_errmsg(raw);
}

} // namespace kolva::test
