#pragma once
// TCollection: an ordered list of items of one item class, which it owns; TCollectionItem: the
// base of such items, each knowing its collection and its place in it.

#include "platform/rtl/Persistent.h"
#include "platform/rtl/TypInfo.h"

#include <QList>

class TCollectionItem;

class TCollection : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
public:
    // `itemClass` is TCollectionItem or a descendant; Add creates items of it.
    explicit TCollection(TClass itemClass, QObject* parent = nullptr);
    ~TCollection() override; // frees the items, last first

    TClass ItemClass() const { return itemClass_; }

    int Count() const { return int(items_.size()); }
    TCollectionItem* Items(int index) const; // EListError outside 0..count-1

    // A new item of the item class at the end, made by its constructor taking the collection
    // (registered, or invokable; see ClassRegistry.h).
    TCollectionItem* Add();
    void Delete(int index); // frees the item; EListError outside 0..count-1
    void Clear();

private:
    friend class TCollectionItem;
    TClass itemClass_;
    QList<TCollectionItem*> items_;
};

class TCollectionItem : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Classes")
public:
    // Joins `ACollection` as its last item, which then owns it; none leaves it to the caller.
    Q_INVOKABLE explicit TCollectionItem(TCollection* ACollection = nullptr);
    ~TCollectionItem() override; // leaves its collection

    TCollection* Collection() const { return collection_; }
    // Moves the item to the end of another collection, or out of any.
    void setCollection(TCollection* collection);

    // The item's place in its collection, or -1.
    int Index() const;

private:
    void leave();
    TCollection* collection_ = nullptr;
};
