#include "platform/registry/RegistryBatch.h"

#include "platform/registry/RegistryStore_p.h"
#include "platform/rtl/Format.h"

using namespace Qt::StringLiterals;
using registry::Change;

struct TRegistryBatch::Impl {
    std::vector<Change> changes;

    void add(Change::Kind kind, HKEY root, const String& key, const String& name = {},
             const TRegValue& value = {}) {
        const auto names = registry::SplitKeyPath(key);
        if (!names)
            throw ERegistryException(Format(u"Ongeldige sleutelnaam %s"_s, {key}));
        changes.push_back({kind, root, *names, name, value});
    }
};

TRegistryBatch::TRegistryBatch() : d_(std::make_unique<Impl>()) {}
TRegistryBatch::~TRegistryBatch() = default;

void TRegistryBatch::CreateKey(HKEY root, const String& key) {
    d_->add(Change::CreateKey, root, key);
}

void TRegistryBatch::DeleteKey(HKEY root, const String& key) {
    d_->add(Change::DeleteKey, root, key);
}

void TRegistryBatch::WriteValue(HKEY root, const String& key, const String& name,
                                const TRegValue& value) {
    d_->add(Change::SetValue, root, key, name, value);
}

void TRegistryBatch::DeleteValue(HKEY root, const String& key, const String& name) {
    d_->add(Change::DeleteValue, root, key, name);
}

int TRegistryBatch::Count() const {
    return int(d_->changes.size());
}

void TRegistryBatch::Apply() {
    try {
        registry::ApplyChanges(d_->changes);
    } catch (const registry::EChangeRefused& e) {
        const Change& c = d_->changes[e.index()];
        const String key = registry::FullKeyName(c.root, c.key);
        String what;
        switch (c.kind) {
        case Change::CreateKey:
            what = Format(u"Kan de sleutel %s niet maken"_s, {key});
            break;
        case Change::DeleteKey:
            what = Format(u"Kan de sleutel %s niet verwijderen"_s, {key});
            break;
        case Change::SetValue:
            what = Format(u"Kan de gegevens van '%s' in %s niet schrijven"_s, {c.name, key});
            break;
        case Change::DeleteValue:
            what = Format(u"Kan de waarde '%s' in %s niet verwijderen"_s, {c.name, key});
            break;
        }
        throw ERegistryException(what + u": "_s + e.Message());
    }
}

bool TRegistryBatch::IsValidKeyPath(const String& key) {
    return registry::SplitKeyPath(key).has_value();
}
