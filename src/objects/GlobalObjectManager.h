#pragma once
// The process-wide registry of objects that live until the program ends: register an object once
// and it is disposed of at shutdown, so no unit needs its own clean-up for it.
//
// Shutdown is the destruction of the application object when one exists (the last moment a form
// can still be destroyed), else the end of the process. Everything still registered is then
// disposed of, last registered first; failures are swallowed so shutdown goes on, and forms
// released then are destroyed before the application object goes.
//
// Main thread only: the singleton is created without a lock.

#include <QObject>
#include <memory>

class AbstractObjectArrayT;

class GlobalObjectManagerT : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Unit", "GlobalObjectManager")
public:
    // Creates the singleton on the first call and returns it on every call.
    static GlobalObjectManagerT* instance();

    // Creates the owning object array. Callers use instance() instead.
    GlobalObjectManagerT();
    // Disposes of every registered object, from the last registered to the first.
    ~GlobalObjectManagerT() override;

    // Appends the object; the registry now owns it. Registering one object twice is the caller's
    // fault; the second disposal then finds it gone and does nothing.
    void registerGlobalObject(QObject* anObject);
    // Disposes of every registered object, last registered first; the registry stays usable. A
    // failure propagates and leaves the objects not yet disposed of registered.
    void cleanUp();
    int nrGlobalObjects() const;
    // The object registered at that zero-based position; EListError outside the range.
    QObject* globalObjects(int anIndex) const { return getGlobalObjects(anIndex); }

private:
    QObject* getGlobalObjects(int anIndex) const;

    std::unique_ptr<AbstractObjectArrayT> _GlobalObjects;
};
