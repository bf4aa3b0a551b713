#include "platform/registry/Registry.h"

#include "platform/registry/RegistryStore_p.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QtEndian>

using namespace Qt::StringLiterals;
using registry::Change;

String RootKeyName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE)
        return u"HKEY_LOCAL_MACHINE"_s;
    if (root == HKEY_CURRENT_USER)
        return u"HKEY_CURRENT_USER"_s;
    return {};
}

struct TRegistry::Impl {
    HKEY root = HKEY_CURRENT_USER;
    unsigned access = KEY_ALL_ACCESS;
    bool open = false;
    QStringList current; // names of the open key
    String currentPath;  // as the caller wrote it
    unsigned keyAccess = 0;
    int readScopes = 0;
    mutable std::unique_ptr<registry::StoreReader> sharedReader; // while a ReadScope lives

    // The reader for one call: the scope's shared one, else one of its own.
    template <typename Ask> auto read(Ask ask) const {
        if (readScopes == 0) {
            registry::StoreReader reader(root);
            return ask(reader);
        }
        if (!sharedReader)
            sharedReader = std::make_unique<registry::StoreReader>(root);
        return ask(*sharedReader);
    }

    // The key `key` names: from the root with a leading backslash or with no key open, else
    // below the open key.
    std::optional<QStringList> resolve(const String& key, bool* fromCurrent = nullptr) const {
        const bool relative = !key.startsWith(u'\\') && open;
        if (fromCurrent)
            *fromCurrent = relative;
        auto names = registry::SplitKeyPath(key);
        if (names && relative)
            names = current + *names;
        return names;
    }

    void change(const QStringList& names, unsigned rights) {
        open = true;
        current = names;
        currentPath = names.join(u'\\');
        keyAccess = rights;
    }

    std::optional<TRegValue> value(const String& name) const {
        if (!open)
            return std::nullopt;
        return read([&](registry::StoreReader& r) { return r.Value(current, name); });
    }

    [[noreturn]] static void ReadError(const String& name) {
        throw ERegistryException(Format(u"Ongeldig gegevenstype voor '%s'"_s, {name}));
    }
    [[noreturn]] static void GetDataError(const String& name) {
        throw ERegistryException(Format(u"Kan de gegevens van '%s' niet lezen"_s, {name}));
    }

    // The value `name` of type `type`, raising the accessor's errors when it is missing
    // (`required`) or of another type.
    std::optional<TRegValue> typed(const String& name, std::initializer_list<quint32> types,
                                   bool required) const {
        auto v = value(name);
        if (!v) {
            if (required)
                GetDataError(name);
            return std::nullopt;
        }
        if (std::find(types.begin(), types.end(), v->type) == types.end())
            ReadError(name);
        return v;
    }

    bool apply(Change change) {
        change.root = root;
        sharedReader.reset(); // a hive it created or changed is looked at afresh
        try {
            registry::ApplyChanges({change});
            return true;
        } catch (const registry::EChangeRefused&) {
            return false;
        }
    }
};

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(unsigned access) : d_(std::make_unique<Impl>()) {
    d_->access = access;
}

TRegistry::~TRegistry() = default;

HKEY TRegistry::RootKey() const {
    return d_->root;
}

void TRegistry::setRootKey(HKEY root) {
    if (root == d_->root)
        return;
    d_->root = root;
    d_->sharedReader.reset();
    CloseKey();
}

unsigned TRegistry::Access() const {
    return d_->access;
}
void TRegistry::setAccess(unsigned access) {
    d_->access = access;
}

bool TRegistry::OpenKey(const String& key, bool canCreate) {
    bool fromCurrent = false;
    const auto names = d_->resolve(key, &fromCurrent);
    if (!names)
        return false;
    if (!d_->read([&](registry::StoreReader& r) { return r.KeyExists(*names); })) {
        if (!canCreate || (fromCurrent && !(d_->keyAccess & KEY_CREATE_SUB_KEY)) ||
            !d_->apply({Change::CreateKey, 0, *names, {}, {}}))
            return false;
    }
    d_->change(*names, d_->access);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
    const auto names = d_->resolve(key);
    if (!names || !d_->read([&](registry::StoreReader& r) { return r.KeyExists(*names); }))
        return false;
    d_->access = KEY_READ;
    d_->change(*names, KEY_READ);
    return true;
}

bool TRegistry::CreateKey(const String& key) {
    const auto names = d_->resolve(key);
    if (!names || names->isEmpty() || !d_->apply({Change::CreateKey, 0, *names, {}, {}}))
        throw ERegistryException(Format(u"Kan de sleutel %s niet maken"_s, {key}));
    return true;
}

bool TRegistry::KeyExists(const String& key) const {
    const auto names = d_->resolve(key);
    return names && d_->read([&](registry::StoreReader& r) { return r.KeyExists(*names); });
}

bool TRegistry::DeleteKey(const String& key) {
    const auto names = d_->resolve(key);
    if (!names || names->isEmpty())
        return false;
    Change change{Change::DeleteKey, 0, *names, {}, {}};
    change.mustExist = true;
    return d_->apply(change);
}

void TRegistry::CloseKey() {
    d_->open = false;
    d_->current.clear();
    d_->currentPath.clear();
    d_->keyAccess = 0;
}

String TRegistry::CurrentPath() const {
    return d_->currentPath;
}

bool TRegistry::HasSubKeys() const {
    return d_->open &&
           !d_->read([&](registry::StoreReader& r) { return r.SubKeys(d_->current); }).isEmpty();
}

void TRegistry::GetKeyNames(TStringList& strings) const {
    strings.Clear();
    if (d_->open)
        for (const String& name :
             d_->read([&](registry::StoreReader& r) { return r.SubKeys(d_->current); }))
            strings.Add(name);
}

void TRegistry::GetValueNames(TStringList& strings) const {
    strings.Clear();
    if (d_->open)
        for (const String& name :
             d_->read([&](registry::StoreReader& r) { return r.ValueNames(d_->current); }))
            strings.Add(name);
}

bool TRegistry::ValueExists(const String& name) const {
    return d_->value(name).has_value();
}

TRegDataType TRegistry::GetDataType(const String& name) const {
    const auto v = d_->value(name);
    return v ? RegDataTypeOf(v->type) : rdUnknown;
}

int TRegistry::GetDataSize(const String& name) const {
    const auto v = d_->value(name);
    return v ? int(v->data.size()) : -1;
}

bool TRegistry::DeleteValue(const String& name) {
    if (!d_->open || !(d_->keyAccess & KEY_SET_VALUE))
        return false;
    Change change{Change::DeleteValue, 0, d_->current, name, {}};
    change.mustExist = true;
    return d_->apply(change);
}

String TRegistry::ReadString(const String& name) const {
    const auto v = d_->typed(name, {REG_SZ, REG_EXPAND_SZ}, false);
    return v ? v->AsString() : String();
}

int TRegistry::ReadInteger(const String& name) const {
    const auto v = d_->typed(name, {REG_DWORD}, true);
    if (v->data.size() != 4)
        Impl::GetDataError(name);
    return qFromLittleEndian<qint32>(v->data.constData());
}

bool TRegistry::ReadBool(const String& name) const {
    return ReadInteger(name) != 0;
}

qint64 TRegistry::ReadInt64(const String& name) const {
    const auto v = d_->typed(name, {REG_QWORD}, true);
    if (v->data.size() != 8)
        Impl::GetDataError(name);
    return qFromLittleEndian<qint64>(v->data.constData());
}

QByteArray TRegistry::ReadBinaryData(const String& name) const {
    const auto v = d_->value(name);
    if (!v)
        return {};
    if (RegDataTypeOf(v->type) != rdBinary && RegDataTypeOf(v->type) != rdUnknown)
        Impl::ReadError(name);
    return v->data;
}

QStringList TRegistry::ReadMultiString(const String& name) const {
    const auto v = d_->typed(name, {REG_MULTI_SZ}, false);
    return v ? v->AsMultiString() : QStringList();
}

std::optional<TRegValue> TRegistry::ReadValue(const String& name) const {
    return d_->value(name);
}

TRegistry::ReadScope::ReadScope(const TRegistry& registry) : registry_(registry) {
    ++registry_.d_->readScopes;
}

TRegistry::ReadScope::~ReadScope() {
    if (--registry_.d_->readScopes == 0)
        registry_.d_->sharedReader.reset();
}

void TRegistry::WriteString(const String& name, const String& value) {
    WriteValue(name, TRegValue::FromString(value));
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
    WriteValue(name, TRegValue::FromString(value, REG_EXPAND_SZ));
}

void TRegistry::WriteInteger(const String& name, int value) {
    WriteValue(name, TRegValue::FromDword(quint32(value)));
}

void TRegistry::WriteBool(const String& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInt64(const String& name, qint64 value) {
    WriteValue(name, TRegValue::FromQword(quint64(value)));
}

void TRegistry::WriteBinaryData(const String& name, const QByteArray& value) {
    WriteValue(name, TRegValue::FromBinary(value));
}

void TRegistry::WriteMultiString(const String& name, const QStringList& value) {
    WriteValue(name, TRegValue::FromMultiString(value));
}

void TRegistry::WriteValue(const String& name, const TRegValue& value) {
    if (!d_->open || !(d_->keyAccess & KEY_SET_VALUE) ||
        !d_->apply({Change::SetValue, 0, d_->current, name, value}))
        throw ERegistryException(Format(u"Kan de gegevens van '%s' niet schrijven"_s, {name}));
}
