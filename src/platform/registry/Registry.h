#pragma once
// TRegistry: the registry accessor the system uses, over the two hive files of this machine.
//
// HKEY_LOCAL_MACHINE lives in the machine hive and HKEY_CURRENT_USER in the user's. With
// KOLVA_REGISTRY_DIR set both are files in that folder (machine.hive, user.hive); otherwise the
// machine hive is <state folder>/registry/machine.hive (InstallPaths.h: /var/lib/kolva in a system
// installation) and the user hive
// ${XDG_CONFIG_HOME:-~/.config}/kolva/registry/user.hive. The location is looked up on every
// operation. A hive that is missing, damaged or not a hive reads as empty. A hive is written only
// when its file and folder are writable and carry a write permission bit: a hive file without
// any write bit is read-only for everyone, root included, like a file with the read-only
// attribute on Windows. Several programs may write one hive at once: every change is one
// transaction, and a writer waits up to ten seconds for another to finish. A write stopped
// halfway (a killed writer, a power cut) leaves SQLite's journal beside the hive; the next
// process that may write the hive undoes that write when it reads or writes, and until then
// every read of that hive by any other process raises ERegistryUnreadable.
//
// HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI is a read-only view of unixODBC's system data
// sources (odbc.ini in $ODBCSYSINI, else the system's folder): a key per data source holding
// its attributes as REG_SZ values, and "ODBC Data Sources" naming each one's driver.
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders is a
// read-only view of the user's XDG folders (user-dirs.dirs and the XDG base directories).
//
// Keys are compared without regard to case and keep the case they were created with. A key
// path that starts with a backslash counts from the root; any other from the open key.

#include "platform/registry/RegistryValue.h"
#include "platform/rtl/Exception.h"

#include <memory>

class TStringList;

KOLVA_DECLARE_EXCEPTION(ERegistryException, Exception)
// A hive that cannot be read now, as opposed to a key or value that is absent: it holds a write
// stopped halfway that this process may not (or could not) undo. The message says which hive
// and what puts it right.
KOLVA_DECLARE_EXCEPTION(ERegistryUnreadable, ERegistryException)

using HKEY = quintptr;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"; empty for any other root.
String RootKeyName(HKEY root);

// Whether the key `path` (counted from `root`) lies in one of the read-only views above, which
// no change can reach.
bool IsInReadOnlyView(HKEY root, const String& path);

// Access rights, as on Windows. Writing values needs KEY_SET_VALUE on the open key, creating a
// subkey below the open key KEY_CREATE_SUB_KEY.
constexpr unsigned KEY_QUERY_VALUE = 0x0001;
constexpr unsigned KEY_SET_VALUE = 0x0002;
constexpr unsigned KEY_CREATE_SUB_KEY = 0x0004;
constexpr unsigned KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_WRITE = 0x20006;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;

class TRegistry {
public:
    // Root HKEY_CURRENT_USER; KEY_ALL_ACCESS unless given.
    TRegistry();
    explicit TRegistry(unsigned access);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const;
    // Changing the root closes the open key.
    void setRootKey(HKEY root);
    unsigned Access() const;
    void setAccess(unsigned access);

    // Opens `key` with Access(); with canCreate a missing key is created first. False when the
    // key is missing (and may not or cannot be created: read-only or damaged hive, read-only
    // view); the open key then stays as it was.
    bool OpenKey(const String& key, bool canCreate);
    // Opens an existing key for reading and sets Access() to KEY_READ.
    bool OpenKeyReadOnly(const String& key);
    // Creates `key` (and its parents); raises ERegistryException "Kan de sleutel %s niet maken".
    bool CreateKey(const String& key);
    bool KeyExists(const String& key) const;
    // Deletes `key` with all its subkeys; false when it is missing or cannot be deleted.
    bool DeleteKey(const String& key);
    void CloseKey();
    // The open key's path below the root, without a leading backslash; empty when none is open.
    String CurrentPath() const;

    // Questions about the open key. With no key open there are no values or subkeys.
    bool HasSubKeys() const;
    // Fills `strings` with the names of the subkeys or values (cleared first).
    void GetKeyNames(TStringList& strings) const;
    void GetValueNames(TStringList& strings) const;
    bool ValueExists(const String& name) const;
    // rdUnknown for a missing value.
    TRegDataType GetDataType(const String& name) const;
    // Size of the value's data in bytes; -1 when it is missing.
    int GetDataSize(const String& name) const;
    // False when the value is missing or cannot be deleted.
    bool DeleteValue(const String& name);

    // Typed reads. A value of another type raises "Ongeldig gegevenstype voor '%s'". A missing
    // value reads as empty text, empty bytes or an empty list; ReadInteger, ReadBool and ReadInt64
    // raise "Kan de gegevens van '%s' niet lezen" instead.
    String ReadString(const String& name) const;           // REG_SZ or REG_EXPAND_SZ
    int ReadInteger(const String& name) const;             // REG_DWORD
    bool ReadBool(const String& name) const;               // ReadInteger <> 0
    qint64 ReadInt64(const String& name) const;            // REG_QWORD
    QByteArray ReadBinaryData(const String& name) const;   // REG_BINARY or an unnamed type
    QStringList ReadMultiString(const String& name) const; // REG_MULTI_SZ
    // Any value as it is stored; nothing when it is missing.
    std::optional<TRegValue> ReadValue(const String& name) const;

    // Typed writes to the open key. A write the registry refuses (no open key, no
    // KEY_SET_VALUE, read-only or damaged hive, read-only view, key deleted meanwhile) raises
    // "Kan de gegevens van '%s' niet schrijven".
    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    void WriteInteger(const String& name, int value);
    void WriteBool(const String& name, bool value);
    void WriteInt64(const String& name, qint64 value);
    void WriteBinaryData(const String& name, const QByteArray& value);
    void WriteMultiString(const String& name, const QStringList& value);
    void WriteValue(const String& name, const TRegValue& value);

    // While a ReadScope lives, the registry's reads share one look at the hive instead of
    // opening it for every call: for a few reads that belong together. A change made meanwhile
    // through this registry is seen by the reads after it; writers elsewhere wait until the
    // scope ends, so it holds a few reads and no writes through another registry.
    class ReadScope {
    public:
        explicit ReadScope(const TRegistry& registry);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        const TRegistry& registry_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
