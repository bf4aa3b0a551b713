#pragma once
// Ordered, index-addressed containers of object references with optional ownership, and a
// forward iterator over them. Indexes are zero-based; an index outside the valid range raises
// EListError "List index out of bounds (%d)" and changes nothing.
//
// The root object class is QObject. A reference held by DefaultObjectArrayT is guarded: an
// object destroyed elsewhere (by its Qt parent, say) reads as a null reference afterwards and is
// never disposed of a second time.

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class AbstractObjectArrayIteratorT;

// A class reference; arrays accept one for their base class but store objects of any class.
using ClassT = const QMetaObject*;

// True for a form: a top-level window widget, or an object of a class named TForm or derived from
// one.
bool isForm(const QObject* anObject);

// Disposes of an object and clears the variable: a form is released (destroyed later, when the
// event loop of its thread handles the deferred deletion); anything else is deleted at once. A
// null reference is left alone.
void disposeObject(QObject*& anObject);

// The interface of an object array and everything that can be built on its primitives.
class AbstractObjectArrayT : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ObjArray")
public:
    ~AbstractObjectArrayT() override;

    // Number of stored references.
    virtual int nrObjects() const = 0;
    // The reference at anIndex (0..nrObjects-1).
    QObject* objects(int anIndex) const { return getObjects(anIndex); }
    // Replaces the reference at anIndex (0..nrObjects-1); the replaced object is not disposed of,
    // even when the array owns its objects.
    virtual void setObjects(int anIndex, QObject* anObject) = 0;
    // True when nrObjects is below 1.
    virtual bool isEmpty() const;

    // Appends the reference (null allowed, duplicates allowed) and returns the array for chaining.
    virtual AbstractObjectArrayT* addObject(QObject* anObject) = 0;
    // Inserts before anIndex; valid indexes are 0..nrObjects (nrObjects appends).
    virtual void insertObjectAt(QObject* anObject, int anIndex) = 0;
    // Removes the reference at the index, then disposes of the object when the array owns it.
    virtual void deleteObjectAt(int anObjectIndex) = 0;
    // Exchanges two references; both indexes must be valid.
    virtual void swapObjects(int anIndex1, int anIndex2) = 0;
    // Index of the first position holding the identical reference, or -1.
    virtual int findObject(const QObject* anObject) const;
    virtual bool hasObject(const QObject* anObject) const;
    // Appends anArray's references in order, counted once at the start, so copying an array into
    // itself doubles it. References are copied, not objects: never let two owning arrays hold the
    // same object.
    virtual void copyFrom(const AbstractObjectArrayT& anArray);
    // anArray.copyFrom(*this).
    virtual void copyTo(AbstractObjectArrayT& anArray) const;
    // Deletes every reference from the last to the first, disposing of owned objects in that
    // order. A failure stops the clearing and leaves the remaining references stored.
    virtual void clear();
    // A new iterator positioned at the start; it must not outlive the array.
    virtual std::unique_ptr<AbstractObjectArrayIteratorT> createIterator() const;

    // Removes the first occurrence of the reference, if any, as deleteObjectAt does.
    void removeObject(const QObject* anObject);

    bool ownObjects() const { return _OwnObjects; }

protected:
    // aBaseClass is accepted and not used: no class check is made on stored objects.
    AbstractObjectArrayT(bool anOwnItems, ClassT aBaseClass);

    // The reference at anIndex (0..nrObjects-1); the read access of objects().
    virtual QObject* getObjects(int anIndex) const = 0;

    bool _OwnObjects;
};

// An object array over a growable list of references.
class DefaultObjectArrayT : public AbstractObjectArrayT {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ObjArray")
public:
    explicit DefaultObjectArrayT(bool anOwnItems, ClassT aBaseClass = &QObject::staticMetaObject);
    // Clears the array first, so an owning array disposes of its objects, last one first.
    ~DefaultObjectArrayT() override;

    int nrObjects() const override;
    void setObjects(int anIndex, QObject* anObject) override;
    AbstractObjectArrayT* addObject(QObject* anObject) override;
    void insertObjectAt(QObject* anObject, int anIndex) override;
    void deleteObjectAt(int anObjectIndex) override;
    void swapObjects(int anIndex1, int anIndex2) override;

protected:
    QObject* getObjects(int anIndex) const override;

private:
    void checkIndex(qsizetype anIndex) const;

    QList<QPointer<QObject>> _Objects;
};

// A forward walk over an object array; it does not own the array.
class AbstractObjectArrayIteratorT : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ObjArray")
public:
    explicit AbstractObjectArrayIteratorT(const AbstractObjectArrayT* anObjectArray);
    ~AbstractObjectArrayIteratorT() override;

    virtual bool isAtEnd() const = 0;
    // The current reference, or null at the end.
    virtual QObject* currentObject() const = 0;
    virtual void next() = 0;
    virtual void reset() = 0;

protected:
    // Guarded: an iterator whose array is gone stands at its end.
    QPointer<const AbstractObjectArrayT> _ObjectArray;
};

// Walks by position and reads the array's count on every call, so it sees references added or
// removed while it walks; it never fails.
class DefaultObjectArrayIteratorT : public AbstractObjectArrayIteratorT {
    Q_OBJECT
    Q_CLASSINFO("Unit", "ObjArray")
public:
    explicit DefaultObjectArrayIteratorT(const AbstractObjectArrayT* anObjectArray);

    // The position is at or past the array's current count.
    bool isAtEnd() const override;
    QObject* currentObject() const override;
    // Moves one place on unless at the end.
    void next() override;
    // Back to position 0.
    void reset() override;

private:
    int _Position = 0;
};
