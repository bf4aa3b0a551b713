// Reading the companion's start flag from the registry against a bare SQLite open, select and
// close of the same value in the same hive file.

#include "BenchMain.h"
#include "updater/u_VantuPrep.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

QTemporaryDir& registryFolder() {
    static QTemporaryDir dir;
    return dir;
}

void GetStartFlag(benchmark::State& state) {
    for (auto _ : state) {
        // The call to VantuSettings() is inside the loop and is timed along with the read.
        const TVantuStartFlag flag = VantuSettings()->GetStartFlag();
        if (flag != stLoader)
            state.SkipWithError("wrong flag");
        benchmark::DoNotOptimize(flag);
    }
}

// The key and name under which the hive stores the flag, as they stand in the file.
bool storedNames(const QByteArray& hive, QByteArray& key, QByteArray& fold) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(hive.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, fold FROM vals WHERE name = 'State'", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            // The assignment copies the text into the QByteArray. That has to happen before
            // sqlite3_finalize, which ends the life of the column pointers.
            key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            fold = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            found = true;
        }
        sqlite3_finalize(st);
    }
    // Outside the if because SQLite usually hands out a handle even when opening fails, and that
    // must be closed too; a null handle is ignored.
    sqlite3_close_v2(db);
    return found;
}

void BareSqlite(benchmark::State& state) {
    const QByteArray hive =
        QFile::encodeName(registryFolder().path() + QStringLiteral("/user.hive"));
    QByteArray key;
    QByteArray fold;
    // Looked up once before the loop, so the timed part is just open, select and close.
    if (!storedNames(hive, key, fold)) {
        state.SkipWithError("the hive holds no flag");
        return;
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(hive.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?", -1, &st,
                           nullptr);
        // Parameters count from 1, columns from 0. SQLITE_STATIC makes SQLite keep the pointer
        // without copying, which holds because key and fold outlive the statement.
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, fold.constData(), int(fold.size()), SQLITE_STATIC);
        // A byte gives 0 to 255, so -1 remains only when there is no row or its data is empty.
        int flag = -1;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 1) >= 1)
            flag = static_cast<const unsigned char*>(sqlite3_column_blob(st, 1))[0];
        // The statement goes first: sqlite3_close_v2 would otherwise put off the real close until
        // it is finalized.
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        if (flag != stLoader)
            state.SkipWithError("wrong flag");
        benchmark::DoNotOptimize(flag);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Set before the first use of VantuSettings() in this program; BareSqlite looks for user.hive
    // in the same folder.
    qputenv("KOLVA_REGISTRY_DIR", QFile::encodeName(registryFolder().path()));
    // Stores the value that both benchmarks expect to read back; without it storedNames would have
    // no row to find.
    VantuSettings()->SetStartFlag(stLoader);
    benchmark::RegisterBenchmark("registry/GetStartFlag", GetStartFlag);
    benchmark::RegisterBenchmark("registry/bare-sqlite", BareSqlite);
    kolva::bench::Compare("registry/GetStartFlag", "registry/bare-sqlite", 1.5);
    return kolva::bench::Main(argc, argv);
}
