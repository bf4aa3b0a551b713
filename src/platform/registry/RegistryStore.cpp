/*
 * Serves registry reads and writes by laying in-memory, read-only views over keys kept in hive
 * files. A StoreReader asks the view that covers a key first, treats the keys leading down to a
 * view as present, and turns to the hive only for the rest. ApplyChanges checks a whole batch
 * against the views, then opens the needed hives in one transaction, applies the changes in order
 * and commits last; a throw on the way destroys the HiveDb, which rolls everything back. Names
 * compare through Fold, on both the view and the hive side.
 */
#include "platform/registry/RegistrySqlite_p.h"
#include "platform/registry/RegistryStore_p.h"
#include "platform/registry/RegistryView_p.h"
#include "platform/rtl/Format.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace registry {

// Strips at most one backslash from each end, so "\Software\Kolva\" gives two names, while
// "Software\\Kolva" has an empty middle name and gives nothing. An empty list is a valid answer
// and means the root key, unlike nullopt.
std::optional<QStringList> SplitKeyPath(const String& path) {
    String body = path;
    if (body.startsWith(u'\\'))
        body.remove(0, 1);
    if (body.endsWith(u'\\'))
        body.chop(1);
    if (body.isEmpty())
        return QStringList();
    QStringList names = body.split(u'\\');
    for (const String& name : names)
        if (name.isEmpty() || name.size() > 255)
            return std::nullopt;
    return names;
}

// Hive rows are stored and looked up under this folding, so changing it would leave existing keys
// and values unfindable.
String Fold(const String& name) {
    return name.toCaseFolded();
}

// Must give the same text as the path HiveDb::CreateKey builds name by name, since lookups compare
// the two.
String FoldPath(const QStringList& names) {
    return Fold(names.join(u'\\'));
}

bool SameNames(const QStringList& a, const QStringList& b) {
    // The sizes must match too: a single name holding a backslash would otherwise join to the same
    // text as two separate names.
    return a.size() == b.size() && FoldPath(a) == FoldPath(b);
}

String FullKeyName(HKEY root, const QStringList& names) {
    String name = RootKeyName(root);
    for (const String& n : names)
        name += u'\\' + n;
    return name;
}

const ViewKey* ViewKey::subkey(const String& key) const {
    const String fold = Fold(key);
    for (const ViewKey& k : subkeys)
        if (Fold(k.name) == fold)
            return &k;
    return nullptr;
}

const TRegValue* ViewKey::value(const String& valueName) const {
    const String fold = Fold(valueName);
    for (const auto& [valueKey, data] : values)
        if (Fold(valueKey) == fold)
            return &data;
    return nullptr;
}

const std::vector<RegistryView>& RegistryViews() {
    // Built once and never changed, so a view's address stays valid and can identify it, as
    // StoreReader::Impl does with loadedView.
    static const std::vector<RegistryView> views = {
        {HKEY_LOCAL_MACHINE, {u"SOFTWARE"_s, u"ODBC"_s, u"ODBC.INI"_s}, &LoadOdbcDataSources},
        {HKEY_CURRENT_USER,
         {u"Software"_s, u"Microsoft"_s, u"Windows"_s, u"CurrentVersion"_s, u"Explorer"_s,
          u"Shell Folders"_s},
         &LoadShellFolders},
    };
    return views;
}

namespace {

// A key equal to the prefix counts, so a view's top key belongs to the view itself.
bool StartsWith(const QStringList& key, const QStringList& prefix) {
    return key.size() >= prefix.size() && SameNames(key.mid(0, prefix.size()), prefix);
}

// The view that serves `key`, if one does.
const RegistryView* ViewOf(HKEY root, const QStringList& key) {
    for (const RegistryView& view : RegistryViews())
        if (view.root == root && StartsWith(key, view.mount))
            return &view;
    return nullptr;
}

// Whether `key` lies above a view's top key: it exists whatever the hive holds.
bool AboveView(HKEY root, const QStringList& key) {
    // The size test keeps the top key out. For the ODBC view, the root, SOFTWARE and SOFTWARE\ODBC
    // lie above it.
    for (const RegistryView& view : RegistryViews())
        if (view.root == root && key.size() < view.mount.size() && StartsWith(view.mount, key))
            return true;
    return false;
}

// `key` with the names it shares with a view's top key spelled as the view spells them, so that
// keys above a view keep their case when the hive takes them in.
QStringList Canonical(HKEY root, QStringList key) {
    for (const RegistryView& view : RegistryViews()) {
        if (view.root != root)
            continue;
        for (qsizetype i = 0; i < key.size() && i < view.mount.size(); ++i) {
            if (Fold(key[i]) != Fold(view.mount[i]))
                break;
            // For HKEY_LOCAL_MACHINE, "software\odbc\Mine" becomes "SOFTWARE\ODBC\Mine". The
            // spelling counts when a key is first stored, because HiveDb::CreateKey leaves
            // existing rows as they are.
            key[i] = view.mount[i];
        }
    }
    return key;
}

// Expects a key that starts with the view's mount and walks down the names after it. The result
// points into `top`, so it is usable only while that tree lives.
const ViewKey* Find(const ViewKey& top, const RegistryView& view, const QStringList& key) {
    const ViewKey* node = &top;
    for (qsizetype i = view.mount.size(); node && i < key.size(); ++i)
        node = node->subkey(key[i]);
    return node;
}

} // namespace

struct StoreReader::Impl {
    HKEY root;
    std::optional<Hive> hive;
    std::optional<HiveDb> db;
    const RegistryView* loadedView = nullptr;
    ViewKey viewTop;
    // Answers already given by the hive: a reader is one look at it, asked the same twice.
    QHash<String, bool> keysFound;
    // The inner optional also remembers absence: an entry holding nullopt means the hive was asked
    // and had no such value.
    QHash<std::pair<String, String>, std::optional<TRegValue>> valuesFound;

    // Opens the hive on first need, so questions answered by a view never touch the file. Callers
    // must have checked `hive` first. If opening throws, `db` stays empty and the next question
    // tries again.
    HiveDb& hiveDb() {
        if (!db)
            db.emplace(HiveDb::OpenForRead(*hive));
        return *db;
    }
    // Keeps one loaded view at a time; asking for another replaces viewTop, and pointers handed
    // out earlier are then no longer valid.
    const ViewKey* viewKey(const RegistryView& view, const QStringList& key) {
        if (loadedView != &view) {
            viewTop = view.load();
            loadedView = &view;
        }
        return Find(viewTop, view, key);
    }
};

StoreReader::StoreReader(HKEY root) : d_(std::make_unique<Impl>()) {
    d_->root = root;
    d_->hive = HiveOf(root);
}

StoreReader::~StoreReader() = default;

bool StoreReader::KeyExists(const QStringList& key) {
    if (!d_->hive)
        return false;
    if (const RegistryView* view = ViewOf(d_->root, key))
        return d_->viewKey(*view, key) != nullptr;
    if (AboveView(d_->root, key))
        return true;
    const String fold = FoldPath(key);
    const auto known = d_->keysFound.constFind(fold);
    if (known != d_->keysFound.cend())
        return *known;
    // The right side is evaluated before the map entry is made, so a throw while opening the hive
    // leaves no false "absent" answer behind.
    return d_->keysFound[fold] = d_->hiveDb().KeyExists(*d_->hive, fold);
}

QStringList StoreReader::SubKeys(const QStringList& key) {
    if (!d_->hive)
        return {};
    if (const RegistryView* view = ViewOf(d_->root, key)) {
        QStringList names;
        if (const ViewKey* node = d_->viewKey(*view, key))
            for (const ViewKey& sub : node->subkeys)
                names.append(sub.name);
        return names;
    }
    QStringList names = d_->hiveDb().SubKeys(*d_->hive, FoldPath(key));
    for (const RegistryView& view : RegistryViews()) {
        if (view.root != d_->root || key.size() >= view.mount.size() ||
            !StartsWith(view.mount, key))
            continue;
        // With key SOFTWARE under HKEY_LOCAL_MACHINE this is ODBC, which must be listed even when
        // the hive has no row for it.
        const String next = view.mount[key.size()];
        const bool present = std::any_of(names.begin(), names.end(),
                                         [&](const String& n) { return Fold(n) == Fold(next); });
        if (!present) {
            // The binary search relies on the hive returning names in folded order, and inserting
            // here keeps that order.
            auto at = std::lower_bound(
                names.begin(), names.end(), next,
                [](const String& a, const String& b) { return Fold(a) < Fold(b); });
            names.insert(at, next);
        }
    }
    return names;
}

QStringList StoreReader::ValueNames(const QStringList& key) {
    if (!d_->hive)
        return {};
    if (const RegistryView* view = ViewOf(d_->root, key)) {
        QStringList names;
        if (const ViewKey* node = d_->viewKey(*view, key))
            for (const auto& value : node->values)
                names.append(value.first);
        return names;
    }
    return d_->hiveDb().ValueNames(*d_->hive, FoldPath(key));
}

std::optional<TRegValue> StoreReader::Value(const QStringList& key, const String& name) {
    if (!d_->hive)
        return std::nullopt;
    if (const RegistryView* view = ViewOf(d_->root, key)) {
        const ViewKey* node = d_->viewKey(*view, key);
        const TRegValue* value = node ? node->value(name) : nullptr;
        return value ? std::optional<TRegValue>(*value) : std::nullopt;
    }
    std::pair<String, String> asked{FoldPath(key), Fold(name)};
    const auto known = d_->valuesFound.constFind(asked);
    if (known != d_->valuesFound.cend())
        return *known;
    // The key goes in folded, the name as given, because HiveDb::Value folds the name itself.
    auto value = d_->hiveDb().Value(*d_->hive, asked.first, name);
    d_->valuesFound.insert(std::move(asked), value);
    return value;
}

namespace {

// Refuses what no hive can do: a change to a view or to the keys that hold one.
void CheckViews(const std::vector<Change>& changes) {
    for (size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        if (!HiveOf(c.root))
            throw EChangeRefused(i, u"de hoofdsleutel hoort niet bij dit register"_s);
        const RegistryView* view = ViewOf(c.root, c.key);
        if (c.kind == Change::CreateKey && view) {
            // Creating a key the view already shows is accepted and later skipped by Apply. The
            // temporary tree lives until the test is done, and the pointer is not kept.
            if (!Find(view->load(), *view, c.key))
                throw EChangeRefused(i, u"de sleutel hoort bij een alleen-lezen weergave"_s);
        } else if (view) {
            throw EChangeRefused(i, u"de sleutel hoort bij een alleen-lezen weergave"_s);
        } else if (c.kind == Change::DeleteKey && (c.key.isEmpty() || AboveView(c.root, c.key))) {
            throw EChangeRefused(
                i, u"de sleutel bevat een alleen-lezen weergave of is een hoofdsleutel"_s);
        }
    }
}

void Apply(HiveDb& db, const Change& c, size_t i) {
    const Hive hive = *HiveOf(c.root);
    const String key = FoldPath(c.key);
    switch (c.kind) {
    case Change::CreateKey:
        if (!ViewOf(c.root, c.key))
            db.CreateKey(hive, Canonical(c.root, c.key));
        break;
    case Change::DeleteKey:
        if (!db.DeleteTree(hive, key) && c.mustExist)
            throw EChangeRefused(i, u"de sleutel bestaat niet"_s);
        break;
    case Change::SetValue:
        // Sees the batch's earlier changes through the same transaction, so a CreateKey followed
        // by a SetValue on that key works. A key above a view is reported as existing even without
        // a row, so it is created here rather than refused.
        if (!db.KeyExists(hive, key)) {
            if (!AboveView(c.root, c.key))
                throw EChangeRefused(i, u"de sleutel bestaat niet"_s);
            db.CreateKey(hive, Canonical(c.root, c.key));
        }
        db.SetValue(hive, key, c.name, c.value);
        break;
    case Change::DeleteValue:
        if (!db.DeleteValue(hive, key, c.name) && c.mustExist)
            throw EChangeRefused(i, u"de waarde bestaat niet"_s);
        break;
    }
}

} // namespace

void ApplyChanges(const std::vector<Change>& changes) {
    if (changes.empty())
        return;
    CheckViews(changes);
    std::vector<Hive> hives;
    // Repeats are fine: OpenForWrite sorts the list and drops duplicates.
    for (const Change& c : changes)
        hives.push_back(*HiveOf(c.root));
    std::optional<HiveDb> db;
    try {
        db.emplace(HiveDb::OpenForWrite(hives));
    } catch (const EHiveError& e) {
        // A hive that cannot be written at all is blamed on the first change that needs it.
        const auto first = std::find_if(changes.begin(), changes.end(), [&](const Change& c) {
            // If the user hive fails and the changes are machine, user, user, index 1 is reported.
            // A failure that names no hive falls on index 0.
            return !e.hive || HiveOf(c.root) == e.hive;
        });
        throw EChangeRefused(size_t(first - changes.begin()), e.Message());
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        try {
            Apply(*db, changes[i], i);
        } catch (const EHiveError& e) {
            throw EChangeRefused(i, e.Message());
        }
    }
    try {
        db->Commit();
    } catch (const EHiveError& e) {
        // A failed commit belongs to no single change, so the first index stands for the whole
        // batch.
        throw EChangeRefused(0, e.Message());
    }
}

} // namespace registry

bool IsInReadOnlyView(HKEY root, const String& path) {
    const auto names = registry::SplitKeyPath(path);
    // Tests position only, without loading the view: a path below a view's top key gives true even
    // if the view has no such key, while a malformed path or a key above a view gives false.
    return names && registry::ViewOf(root, *names) != nullptr;
}
