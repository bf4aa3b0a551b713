#pragma once
// The hive files: SQLite databases holding the keys and values of one root each.

#include "platform/registry/Registry.h"

#include <memory>
#include <optional>

namespace registry {

enum class Hive { Machine, User };

std::optional<Hive> HiveOf(HKEY root);
// Where the hive lives now (KOLVA_REGISTRY_DIR, XDG_CONFIG_HOME and HOME are read every time).
String HiveFileName(Hive hive);

// A failure to write a hive, in words for a message, and which hive failed when known.
class EHiveError : public ERegistryException {
public:
    explicit EHiveError(const String& reason, std::optional<Hive> failed = std::nullopt)
        : ERegistryException(reason), hive(failed) {}
    String ClassName() const override { return QStringLiteral("ERegistryException"); }
    std::optional<Hive> hive;
};

// One connection to hive files for one operation. Keys are passed as folded paths
// ("software\tamsolve"), the root being "".
class HiveDb {
public:
    // For reading: a hive that is missing, unreadable or not a hive answers as an empty one. A
    // hive holding an interrupted write is put right first when this process may write it;
    // otherwise raises ERegistryUnreadable.
    static HiveDb OpenForRead(Hive hive);
    // For writing: opens the hives (creating missing files) and starts one transaction over
    // all of them, waiting for other writers. Raises EHiveError when a hive is read-only,
    // damaged, not a hive, or stays locked.
    static HiveDb OpenForWrite(const std::vector<Hive>& hives);

    HiveDb(HiveDb&&) noexcept;
    ~HiveDb(); // rolls back what was not committed
    HiveDb& operator=(HiveDb&&) = delete;

    bool KeyExists(Hive hive, const String& key);
    QStringList SubKeys(Hive hive, const String& key);    // stored names, in folded order
    QStringList ValueNames(Hive hive, const String& key); // in the order of creation
    std::optional<TRegValue> Value(Hive hive, const String& key, const String& name);

    // Writes, for a HiveDb opened for writing; each raises EHiveError on failure.
    void CreateKey(Hive hive, const QStringList& names);
    bool DeleteTree(Hive hive, const String& key);
    void SetValue(Hive hive, const String& key, const String& name, const TRegValue& value);
    bool DeleteValue(Hive hive, const String& key, const String& name);
    void Commit();

private:
    struct Conn;
    explicit HiveDb(std::unique_ptr<Conn> conn);
    std::unique_ptr<Conn> c_;
};

} // namespace registry
