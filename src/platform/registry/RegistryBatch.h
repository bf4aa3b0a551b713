#pragma once
// TRegistryBatch: changes to the registry that take effect all together or not at all.
//
// Key paths are counted from the root ("SOFTWARE\tamsolve\kolva"; a leading backslash is
// allowed). Apply() runs the changes in the order they were added, in one transaction over the
// hives involved, so other programs see either none of them or all.

#include "platform/registry/Registry.h"

#include <memory>

class TRegistryBatch {
public:
    TRegistryBatch();
    ~TRegistryBatch();
    TRegistryBatch(const TRegistryBatch&) = delete;
    TRegistryBatch& operator=(const TRegistryBatch&) = delete;

    // Each raises ERegistryException "Ongeldige sleutelnaam %s" for a path that is not one.
    void CreateKey(HKEY root, const String& key); // with its missing parents
    void DeleteKey(HKEY root, const String& key); // with all its subkeys; a missing key is fine
    // The key must exist, or be created by an earlier change of the batch.
    void WriteValue(HKEY root, const String& key, const String& name, const TRegValue& value);
    void DeleteValue(HKEY root, const String& key, const String& name); // missing is fine

    int Count() const;

    // Applies the changes. When one is refused, raises ERegistryException naming that change and
    // why ("Kan de gegevens van 'X' in HKEY_...\KEY niet schrijven: ..."), and nothing of the batch
    // is kept.
    void Apply();

    // A path of names separated by backslashes, none empty or longer than 255 characters; a
    // leading and a trailing backslash are allowed. The empty path is the root.
    static bool IsValidKeyPath(const String& key);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
