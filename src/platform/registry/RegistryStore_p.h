#pragma once
// The registry's store: the hive files and the read-only views beside them, as one tree per
// root. TRegistry and TRegistryBatch stand on it; nothing else should.

#include "platform/registry/Registry.h"

#include <optional>
#include <vector>

namespace registry {

// The names of a key path; nothing when the path is not valid (see
// TRegistryBatch::IsValidKeyPath). A leading backslash is skipped.
std::optional<QStringList> SplitKeyPath(const String& path);
// Keys and value names compare in case-folded form.
String Fold(const String& name);
String FoldPath(const QStringList& names);
bool SameNames(const QStringList& a, const QStringList& b);
// "HKEY_LOCAL_MACHINE\SOFTWARE\x" for messages.
String FullKeyName(HKEY root, const QStringList& names);

// One question at a time about the tree of one root; opened afresh for each TRegistry call.
// A missing or unreadable hive answers as an empty one; one holding an interrupted write that
// this process may not undo raises ERegistryUnreadable.
class StoreReader {
public:
    explicit StoreReader(HKEY root);
    ~StoreReader();
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    bool KeyExists(const QStringList& key);
    QStringList SubKeys(const QStringList& key);
    QStringList ValueNames(const QStringList& key);
    std::optional<TRegValue> Value(const QStringList& key, const String& name);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

struct Change {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind;
    HKEY root;
    QStringList key;
    String name;
    TRegValue value;
    bool mustExist = false; // DeleteKey, DeleteValue: refuse when there is nothing to delete
};

// Raised by ApplyChanges: the change it refused (its index) and why, in words for the message.
class EChangeRefused : public ERegistryException {
public:
    EChangeRefused(size_t index, const String& reason)
        : ERegistryException(reason), index_(index) {}
    String ClassName() const override { return QStringLiteral("ERegistryException"); }
    size_t index() const { return index_; }

private:
    size_t index_;
};

// Applies `changes` in order in one transaction over the hives they touch; on a refusal raises
// EChangeRefused and keeps nothing.
void ApplyChanges(const std::vector<Change>& changes);

} // namespace registry
