#include "platform/rtl/Collection.h"

#include "platform/rtl/ClassRegistry.h"

#include <memory>

TCollection::TCollection(TClass itemClass, QObject* parent)
    : TPersistent(parent), itemClass_(itemClass) {}

TCollection::~TCollection() {
    Clear();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count())
        rtl::ListIndexError(index);
    return items_[index];
}

TCollectionItem* TCollection::Add() {
    std::unique_ptr<QObject> made(rtl::CreateInstance(itemClass_, this));
    auto* item = qobject_cast<TCollectionItem*>(made.get());
    if (!item)
        throw EClassCreateError(
            QStringLiteral("%1 is no collection item class").arg(rtl::ClassName(itemClass_)));
    made.release();
    if (item->Collection() != this)
        item->setCollection(this);
    return item;
}

void TCollection::Delete(int index) {
    std::unique_ptr<TCollectionItem> item(Items(index));
}

void TCollection::Clear() {
    // Let go of the items as children first to last, where Qt finds each at the front of the
    // child list: freed last first while still children, every item would search the whole list.
    for (TCollectionItem* item : std::as_const(items_))
        if (item->parent() == this)
            item->setParent(nullptr);
    while (!items_.isEmpty())
        std::unique_ptr<TCollectionItem> item(items_.last());
}

TCollectionItem::TCollectionItem(TCollection* ACollection) {
    setCollection(ACollection);
}

TCollectionItem::~TCollectionItem() {
    leave();
}

void TCollectionItem::leave() {
    // From the back: the collection frees its items last first.
    if (!collection_)
        return;
    if (const qsizetype at = collection_->items_.lastIndexOf(this); at >= 0)
        collection_->items_.removeAt(at);
}

void TCollectionItem::setCollection(TCollection* collection) {
    if (collection == collection_)
        return;
    leave();
    collection_ = collection;
    setParent(collection);
    if (collection)
        collection->items_.append(this);
}

int TCollectionItem::Index() const {
    return collection_ ? int(collection_->items_.indexOf(const_cast<TCollectionItem*>(this))) : -1;
}
