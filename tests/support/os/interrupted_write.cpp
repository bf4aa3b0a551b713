// os-interrupted-write HIVE: a writer of the hive stopped halfway, as Ctrl-C or a power cut
// leaves one. It changes every value and adds far more than its small page cache holds, so that
// changed pages reach the hive before any commit, then kills itself: only the journal beside the
// hive still knows the values as they were. Exits 1 with the message when the change fails.

#include <csignal>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: os-interrupted-write HIVE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    const char* change =
        "PRAGMA cache_size = 10;"
        "BEGIN IMMEDIATE;"
        "UPDATE vals SET data = zeroblob(8);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO vals(key, fold, name, type, data) "
        "SELECT 'filler', 'f' || i, 'f' || i, 3, randomblob(4000) FROM n;";
    char* error = nullptr;
    if (sqlite3_exec(db, change, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    std::raise(SIGKILL);
    return 1;
}
