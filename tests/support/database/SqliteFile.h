#pragma once
// SQLite database files made by the tests, written with SQLite itself.

#include <QString>
#include <QStringList>

namespace kolva::test {

// Creates (or extends) the database file `path` and runs `statements` on it in order; fails the
// test on an error.
void CreateDatabase(const QString& path, const QStringList& statements = {});

} // namespace kolva::test
