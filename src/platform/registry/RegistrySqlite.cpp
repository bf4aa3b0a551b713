#include "platform/registry/InstallPaths.h"
#include "platform/registry/RegistrySqlite_p.h"
#include "platform/registry/RegistryStore_p.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/Format.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace registry {

namespace {

constexpr int kApplicationId = 0x4B524547; // "KREG" in the file header: this file is a hive
constexpr int kFormatVersion = 1;
constexpr int kBusyTimeoutMs = 10000;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

class Statement {
public:
    Statement(sqlite3* db, const String& sql) {
        rc_ = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const String& text) {
        if (ok())
            rc_ = sqlite3_bind_text16(stmt_, ++bound_, text.utf16(), int(text.size() * 2),
                                      SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(qint64 number) {
        if (ok())
            rc_ = sqlite3_bind_int64(stmt_, ++bound_, number);
        return *this;
    }
    Statement& bind(const QByteArray& bytes) {
        if (ok())
            rc_ = bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt_, ++bound_, 0)
                                  : sqlite3_bind_blob(stmt_, ++bound_, bytes.constData(),
                                                      int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // True while there is a row; a failure ends the rows and shows in ok().
    bool step() {
        if (!ok())
            return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            rc_ = rc;
        return false;
    }
    bool ok() const { return rc_ == SQLITE_OK; }

    String text(int column) const {
        const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, column));
        return String::fromUtf16(chars, sqlite3_column_bytes16(stmt_, column) / 2);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QByteArray blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QByteArray(bytes, sqlite3_column_bytes(stmt_, column));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
    int bound_ = 0;
};

bool MayWrite(const String& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && (st.st_mode & 0222) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

// SQLite's own texts are English: its primary result codes in words of our own.
String SqliteReason(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"in gebruik door een ander programma"_s;
    case SQLITE_READONLY:
        return u"alleen-lezen"_s;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"geen toegang"_s;
    case SQLITE_CANTOPEN:
        return u"kan niet worden geopend"_s;
    case SQLITE_FULL:
        return u"de schijf is vol"_s;
    case SQLITE_IOERR:
        return u"lees- of schrijffout"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"beschadigd"_s;
    case SQLITE_NOMEM:
        return u"onvoldoende geheugen"_s;
    default:
        return Format(u"SQLite-fout %d"_s, {code});
    }
}

// Whether this process may write the hive at `path`: the file, and the folder where SQLite
// keeps the journal.
bool MayWriteHive(const String& path) {
    return MayWrite(path) &&
           MayWrite(rtl::ExcludeTrailingPathDelimiter(rtl::ExtractFilePath(path)));
}

// What puts the hive right: any read by a process that may write it.
String RecoveryHint(Hive hive) {
    return hive == Hive::Machine
               ? u"bijvoorbeeld 'sudo kolva-reg query HKLM\\SOFTWARE\\tamsolve\\kolva'"_s
               : u"bijvoorbeeld 'kolva-reg query HKCU\\SOFTWARE' door de eigenaar van het bestand"_s;
}

// The hive holds a write that was stopped halfway (a killed writer, a power cut): its pages may
// be half old, half new, and only the journal beside it knows the old ones. A connection that
// may not undo it reads nothing, and an empty answer would pass settings that exist off as
// absent: the read fails instead, saying why and what puts it right.
[[noreturn]] void Unreadable(Hive hive, const String& path, std::optional<int> rollbackFailure) {
    const String why =
        rollbackFailure
            ? Format(u"een onderbroken schrijfactie kan niet worden teruggedraaid (%s)"_s,
                     {SqliteReason(*rollbackFailure)})
            : Format(u"een onderbroken schrijfactie moet eerst worden teruggedraaid door een "
                     u"proces dat het registerbestand mag beschrijven (%s)"_s,
                     {RecoveryHint(hive)});
    throw ERegistryUnreadable(
        Format(u"De instellingen in %s kunnen nu niet gelezen worden: %s"_s, {path, why}));
}

// Why the hive at `path` may not be written (creating its folder when missing), or nothing.
std::optional<String> WriteRefusal(Hive hive, const String& path) {
    const String folder = rtl::ExcludeTrailingPathDelimiter(rtl::ExtractFilePath(path));
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return Format(u"de map %s van het registerbestand kan niet worden gemaakt"_s, {folder});
        // The user's own hive may hold what is nobody else's business.
        if (hive == Hive::User && qEnvironmentVariableIsEmpty("KOLVA_REGISTRY_DIR"))
            ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // SQLite writes its journal beside the hive, so the folder must be writable too.
    if (!MayWrite(folder) || (QFileInfo::exists(path) && !MayWrite(path)))
        return Format(u"het registerbestand %s is alleen-lezen"_s, {path});
    return std::nullopt;
}

} // namespace

std::optional<Hive> HiveOf(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE)
        return Hive::Machine;
    if (root == HKEY_CURRENT_USER)
        return Hive::User;
    return std::nullopt;
}

String HiveFileName(Hive hive) {
    const String dir = qEnvironmentVariable("KOLVA_REGISTRY_DIR");
    if (!dir.isEmpty())
        return rtl::IncludeTrailingPathDelimiter(dir) +
               (hive == Hive::Machine ? u"machine.hive"_s : u"user.hive"_s);
    if (hive == Hive::Machine)
        return String::fromUtf8(os::kKolvaStateFolder) + u"/registry/machine.hive"_s;
    String config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) // a relative value is invalid and ignored
        config = QDir::homePath() + u"/.config"_s;
    return rtl::IncludeTrailingPathDelimiter(config) + u"kolva/registry/user.hive"_s;
}

struct HiveDb::Conn {
    struct Schema {
        Hive hive;
        String name; // "main" or "aux"
        String path;
        bool fresh = false; // a new or empty file, which may become a hive
    };
    DbHandle db;
    std::vector<Schema> schemas;
    bool write = false;
    bool committed = false;

    ~Conn() {
        if (db && write && !committed)
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    const Schema* schema(Hive hive) const {
        auto it = std::find_if(schemas.begin(), schemas.end(),
                               [hive](const Schema& s) { return s.hive == hive; });
        return db && it != schemas.end() ? &*it : nullptr;
    }
    String errorText() const { return SqliteReason(sqlite3_extended_errcode(db.get())); }

    [[noreturn]] void fail(const Schema& s) const {
        throw EHiveError(Format(u"het registerbestand %s kan niet worden beschreven: %s"_s,
                                {s.path, errorText()}),
                         s.hive);
    }

    // Opens `path` with `flags` and starts one read transaction for all the questions: one lock
    // and one look at the file instead of one per statement; closing the connection ends it.
    // False when the file is no readable hive; the connection is then closed and `failure`
    // holds SQLite's code (SQLITE_OK for a readable file that is no hive).
    bool startRead(const String& path, int flags, int& failure) {
        sqlite3* raw = nullptr;
        failure = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
        db.reset(raw);
        if (failure == SQLITE_OK) {
            sqlite3_busy_timeout(raw, kBusyTimeoutMs);
            if (exec(u"BEGIN"_s) && isHive(schemas.front(), false))
                return true;
            failure = sqlite3_extended_errcode(raw);
        }
        db.reset();
        return false;
    }

    bool exec(const String& sql) {
        return sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }

    std::optional<qint64> pragma(const Schema& s, const char* name) {
        Statement st(db.get(), Format(u"PRAGMA %s.%s"_s, {s.name, name}));
        if (st.step())
            return st.integer(0);
        return std::nullopt;
    }

    // Whether the file is a hive of our format; with `create` an empty file becomes one.
    bool isHive(const Schema& s, bool create) {
        const auto id = pragma(s, "application_id");
        if (id == kApplicationId)
            return pragma(s, "user_version") == kFormatVersion;
        if (!create || !s.fresh || id != 0)
            return false;
        Statement count(db.get(), Format(u"SELECT count(*) FROM %s.sqlite_master"_s, {s.name}));
        if (!count.step() || count.integer(0) != 0)
            return false;
        const String n = s.name;
        return exec(Format(u"CREATE TABLE %s.keys(fold TEXT PRIMARY KEY, parent TEXT NOT NULL, "
                           u"name TEXT NOT NULL) WITHOUT ROWID"_s,
                           {n})) &&
               exec(Format(u"CREATE INDEX %s.keys_parent ON keys(parent, fold)"_s, {n})) &&
               exec(Format(u"CREATE TABLE %s.vals(id INTEGER PRIMARY KEY, key TEXT NOT NULL, "
                           u"fold TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, "
                           u"data BLOB NOT NULL, UNIQUE(key, fold))"_s,
                           {n})) &&
               exec(Format(u"PRAGMA %s.application_id = %d"_s, {n, kApplicationId})) &&
               exec(Format(u"PRAGMA %s.user_version = %d"_s, {n, kFormatVersion}));
    }
};

HiveDb::HiveDb(std::unique_ptr<Conn> conn) : c_(std::move(conn)) {}
HiveDb::HiveDb(HiveDb&&) noexcept = default;
HiveDb::~HiveDb() = default;

HiveDb HiveDb::OpenForRead(Hive hive) {
    auto conn = std::make_unique<Conn>();
    const String path = HiveFileName(hive);
    if (!QFileInfo(path).isFile())
        return HiveDb(std::move(conn));
    conn->schemas.push_back({hive, u"main"_s, path});
    int failure = SQLITE_OK;
    if (conn->startRead(path, SQLITE_OPEN_READONLY, failure) || failure != SQLITE_READONLY_ROLLBACK)
        return HiveDb(std::move(conn));
    // A read-only connection cannot undo an interrupted write; a read-write one does so on its
    // first read. Reads stay read-only otherwise, so that a plain read never changes the file.
    if (!MayWriteHive(path))
        Unreadable(hive, path, std::nullopt);
    if (!conn->startRead(path, SQLITE_OPEN_READWRITE, failure) && failure != SQLITE_OK)
        Unreadable(hive, path, failure);
    return HiveDb(std::move(conn));
}

HiveDb HiveDb::OpenForWrite(const std::vector<Hive>& wanted) {
    // Machine before user: writers that need both take their locks in the same order.
    std::vector<Hive> hives = wanted;
    std::sort(hives.begin(), hives.end());
    hives.erase(std::unique(hives.begin(), hives.end()), hives.end());

    auto conn = std::make_unique<Conn>();
    conn->write = true;
    for (Hive hive : hives) {
        const String path = HiveFileName(hive);
        if (auto refusal = WriteRefusal(hive, path))
            throw EHiveError(*refusal, hive);
        const bool first = !conn->db;
        const QFileInfo file(path);
        conn->schemas.push_back(
            {hive, first ? u"main"_s : u"aux"_s, path, !file.exists() || file.size() == 0});
        if (first) {
            sqlite3* db = nullptr;
            const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            conn->db.reset(db);
            if (rc != SQLITE_OK)
                conn->fail(conn->schemas.back());
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
        } else {
            Statement attach(conn->db.get(), u"ATTACH DATABASE ? AS aux"_s);
            attach.bind(path).step();
            if (!attach.ok())
                conn->fail(conn->schemas.back());
        }
    }
    if (!conn->exec(u"BEGIN IMMEDIATE"_s)) {
        throw EHiveError(Format(u"het registerbestand %s kan niet worden beschreven: %s"_s,
                                {conn->schemas.front().path, conn->errorText()}),
                         conn->schemas.front().hive);
    }
    for (const auto& s : conn->schemas)
        if (!conn->isHive(s, true))
            throw EHiveError(
                Format(u"het registerbestand %s is beschadigd of geen registerbestand"_s, {s.path}),
                s.hive);
    return HiveDb(std::move(conn));
}

bool HiveDb::KeyExists(Hive hive, const String& key) {
    if (key.isEmpty())
        return true;
    const auto* s = c_->schema(hive);
    if (!s)
        return false;
    Statement st(c_->db.get(), Format(u"SELECT 1 FROM %s.keys WHERE fold = ?"_s, {s->name}));
    return st.bind(key).step();
}

QStringList HiveDb::SubKeys(Hive hive, const String& key) {
    QStringList names;
    if (const auto* s = c_->schema(hive)) {
        Statement st(
            c_->db.get(),
            Format(u"SELECT name FROM %s.keys WHERE parent = ? ORDER BY fold"_s, {s->name}));
        st.bind(key);
        while (st.step())
            names.append(st.text(0));
    }
    return names;
}

QStringList HiveDb::ValueNames(Hive hive, const String& key) {
    QStringList names;
    if (const auto* s = c_->schema(hive)) {
        Statement st(c_->db.get(),
                     Format(u"SELECT name FROM %s.vals WHERE key = ? ORDER BY id"_s, {s->name}));
        st.bind(key);
        while (st.step())
            names.append(st.text(0));
    }
    return names;
}

std::optional<TRegValue> HiveDb::Value(Hive hive, const String& key, const String& name) {
    const auto* s = c_->schema(hive);
    if (!s)
        return std::nullopt;
    Statement st(c_->db.get(),
                 Format(u"SELECT type, data FROM %s.vals WHERE key = ? AND fold = ?"_s, {s->name}));
    if (!st.bind(key).bind(Fold(name)).step())
        return std::nullopt;
    return TRegValue{quint32(st.integer(0)), st.blob(1)};
}

void HiveDb::CreateKey(Hive hive, const QStringList& names) {
    const auto& s = *c_->schema(hive);
    String parent;
    for (const String& name : names) {
        const String fold = parent.isEmpty() ? Fold(name) : parent + u'\\' + Fold(name);
        Statement st(c_->db.get(), Format(u"INSERT OR IGNORE INTO %s.keys(fold, parent, name) "
                                          u"VALUES(?, ?, ?)"_s,
                                          {s.name}));
        st.bind(fold).bind(parent).bind(name).step();
        if (!st.ok())
            c_->fail(s);
        parent = fold;
    }
}

bool HiveDb::DeleteTree(Hive hive, const String& key) {
    const auto& s = *c_->schema(hive);
    // Every path below `key` sorts between "key\" and "key]", as "]" follows "\".
    const String low = key + u'\\', high = key + u']';
    Statement keys(c_->db.get(), Format(u"DELETE FROM %s.keys WHERE fold = ? OR "
                                        u"(fold > ? AND fold < ?)"_s,
                                        {s.name}));
    keys.bind(key).bind(low).bind(high).step();
    if (!keys.ok())
        c_->fail(s);
    const bool deleted = sqlite3_changes(c_->db.get()) > 0;
    Statement vals(c_->db.get(), Format(u"DELETE FROM %s.vals WHERE key = ? OR "
                                        u"(key > ? AND key < ?)"_s,
                                        {s.name}));
    vals.bind(key).bind(low).bind(high).step();
    if (!vals.ok())
        c_->fail(s);
    return deleted;
}

void HiveDb::SetValue(Hive hive, const String& key, const String& name, const TRegValue& value) {
    const auto& s = *c_->schema(hive);
    Statement st(c_->db.get(),
                 Format(u"INSERT INTO %s.vals(key, fold, name, type, data) VALUES(?, ?, ?, ?, ?) "
                        u"ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, "
                        u"data = excluded.data"_s,
                        {s.name}));
    st.bind(key).bind(Fold(name)).bind(name).bind(qint64(value.type)).bind(value.data);
    st.step();
    if (!st.ok())
        c_->fail(s);
}

bool HiveDb::DeleteValue(Hive hive, const String& key, const String& name) {
    const auto& s = *c_->schema(hive);
    Statement st(c_->db.get(),
                 Format(u"DELETE FROM %s.vals WHERE key = ? AND fold = ?"_s, {s.name}));
    st.bind(key).bind(Fold(name)).step();
    if (!st.ok())
        c_->fail(s);
    return sqlite3_changes(c_->db.get()) > 0;
}

void HiveDb::Commit() {
    if (!c_->exec(u"COMMIT"_s))
        c_->fail(c_->schemas.front());
    c_->committed = true;
}

} // namespace registry
