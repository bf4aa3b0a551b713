/*
 * Keeps ordered lists of guarded object references and, for an owning array, disposes of the
 * objects as their entries are removed. The abstract array builds searching, copying and clearing
 * on a few primitives that DefaultObjectArrayT supplies over a QList. Removal by reference,
 * clearing and destruction all end in deleteObjectAt, which passes owned objects to disposeObject.
 * Iterators hold only a position and read the array afresh on each call.
 */
#include "objects/ObjArray.h"

#include "platform/rtl/Exception.h"

#include <QWidget>
#include <utility>

bool isForm(const QObject* anObject) {
    if (!anObject)
        return false;
    // isWidgetType is what makes the static_cast valid, so it has to be tested first.
    if (anObject->isWidgetType() && static_cast<const QWidget*>(anObject)->isWindow())
        return true;
    return anObject->inherits("TForm");
}

void disposeObject(QObject*& anObject) {
    // The caller's variable is null before any destructor runs, so code reached from that
    // destructor cannot find the dying object through it.
    QObject* object = std::exchange(anObject, nullptr);
    if (!object)
        return;
    // A form may be in the middle of one of its own event handlers; releasing it through the
    // event loop lets that handler finish before the form goes.
    if (isForm(object))
        object->deleteLater();
    else
        delete object;
}

// AbstractObjectArrayT

AbstractObjectArrayT::AbstractObjectArrayT(bool anOwnItems, ClassT aBaseClass)
    : _OwnObjects(anOwnItems) {
    Q_UNUSED(aBaseClass);
}

AbstractObjectArrayT::~AbstractObjectArrayT() = default;

bool AbstractObjectArrayT::isEmpty() const {
    return nrObjects() < 1;
}

int AbstractObjectArrayT::findObject(const QObject* anObject) const {
    const int count = nrObjects();
    for (int i = 0; i < count; ++i) {
        // Searching for null also matches an entry whose object was destroyed elsewhere, since
        // such an entry reads as null.
        if (getObjects(i) == anObject)
            return i;
    }
    return -1;
}

bool AbstractObjectArrayT::hasObject(const QObject* anObject) const {
    return findObject(anObject) != -1;
}

void AbstractObjectArrayT::copyFrom(const AbstractObjectArrayT& anArray) {
    // Fixed before the loop: when anArray is this array, a live count would grow with each append
    // and the loop would not end.
    const int count = anArray.nrObjects();
    for (int i = 0; i < count; ++i)
        addObject(anArray.getObjects(i));
}

void AbstractObjectArrayT::copyTo(AbstractObjectArrayT& anArray) const {
    anArray.copyFrom(*this);
}

void AbstractObjectArrayT::clear() {
    // The count is read again on each pass, so references added by a destructor during the
    // clearing are removed too.
    while (!isEmpty())
        deleteObjectAt(nrObjects() - 1);
}

std::unique_ptr<AbstractObjectArrayIteratorT> AbstractObjectArrayT::createIterator() const {
    return std::make_unique<DefaultObjectArrayIteratorT>(this);
}

void AbstractObjectArrayT::removeObject(const QObject* anObject) {
    const int index = findObject(anObject);
    if (index != -1)
        deleteObjectAt(index);
}

// DefaultObjectArrayT

DefaultObjectArrayT::DefaultObjectArrayT(bool anOwnItems, ClassT aBaseClass)
    : AbstractObjectArrayT(anOwnItems, aBaseClass) {}

DefaultObjectArrayT::~DefaultObjectArrayT() {
    // Has to happen at this level: the base class destructor can no longer reach these overrides
    // or _Objects.
    clear();
}

int DefaultObjectArrayT::nrObjects() const {
    return static_cast<int>(_Objects.size());
}

void DefaultObjectArrayT::checkIndex(qsizetype anIndex) const {
    if (anIndex < 0 || anIndex >= _Objects.size())
        rtl::ListIndexError(anIndex);
}

QObject* DefaultObjectArrayT::getObjects(int anIndex) const {
    checkIndex(anIndex);
    return _Objects.at(anIndex).data();
}

void DefaultObjectArrayT::setObjects(int anIndex, QObject* anObject) {
    checkIndex(anIndex);
    _Objects[anIndex] = anObject;
}

AbstractObjectArrayT* DefaultObjectArrayT::addObject(QObject* anObject) {
    _Objects.append(anObject);
    return this;
}

void DefaultObjectArrayT::insertObjectAt(QObject* anObject, int anIndex) {
    // Unlike checkIndex this admits the count itself: with 3 entries, index 3 appends and 4
    // raises.
    if (anIndex < 0 || anIndex > _Objects.size())
        rtl::ListIndexError(anIndex);
    _Objects.insert(anIndex, anObject);
}

void DefaultObjectArrayT::deleteObjectAt(int anObjectIndex) {
    checkIndex(anObjectIndex);
    // The entry leaves the list before the object is disposed of, so a destructor that consults
    // the array no longer finds it. If the object is already gone, data() gives null and
    // disposeObject does nothing.
    QObject* object = _Objects.takeAt(anObjectIndex).data();
    if (_OwnObjects)
        disposeObject(object);
}

void DefaultObjectArrayT::swapObjects(int anIndex1, int anIndex2) {
    checkIndex(anIndex1);
    checkIndex(anIndex2);
    _Objects.swapItemsAt(anIndex1, anIndex2);
}

// Iterators

AbstractObjectArrayIteratorT::AbstractObjectArrayIteratorT(
    const AbstractObjectArrayT* anObjectArray)
    : _ObjectArray(anObjectArray) {}

AbstractObjectArrayIteratorT::~AbstractObjectArrayIteratorT() = default;

DefaultObjectArrayIteratorT::DefaultObjectArrayIteratorT(const AbstractObjectArrayT* anObjectArray)
    : AbstractObjectArrayIteratorT(anObjectArray) {}

bool DefaultObjectArrayIteratorT::isAtEnd() const {
    return !_ObjectArray || _Position >= _ObjectArray->nrObjects();
}

QObject* DefaultObjectArrayIteratorT::currentObject() const {
    if (isAtEnd())
        return nullptr;
    // The position does not follow removals: at position 1 of A, B, C the current object is B, and
    // after A is removed it is C.
    return _ObjectArray->objects(_Position);
}

void DefaultObjectArrayIteratorT::next() {
    if (!isAtEnd())
        ++_Position;
}

void DefaultObjectArrayIteratorT::reset() {
    _Position = 0;
}
