#include "objects/GlobalObjectManager.h"

#include "objects/ObjArray.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

namespace {

GlobalObjectManagerT* gInstance = nullptr;
bool gAwaitsApplicationEnd = false;

// The unit's finalisation. Runs once per singleton: when the application object is destroyed if
// the singleton was used while one existed, otherwise at process exit.
void finalizeGlobalObjects() noexcept {
    gAwaitsApplicationEnd = false;
    std::unique_ptr<GlobalObjectManagerT> manager(std::exchange(gInstance, nullptr));
    if (!manager)
        return;
    try {
        manager.reset();
    } catch (...) {
        // Shutdown must go on whatever one object does.
    }
    // No event loop will run again, so the forms released above get their deferred deletion
    // here, while the application object still exists.
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct UnitFinalization {
    ~UnitFinalization() { finalizeGlobalObjects(); }
} gUnitFinalization;

} // namespace

GlobalObjectManagerT* GlobalObjectManagerT::instance() {
    if (!gInstance)
        gInstance = new GlobalObjectManagerT;
    if (!gAwaitsApplicationEnd && QCoreApplication::instance()) {
        qAddPostRoutine(finalizeGlobalObjects);
        gAwaitsApplicationEnd = true;
    }
    return gInstance;
}

GlobalObjectManagerT::GlobalObjectManagerT()
    : _GlobalObjects(std::make_unique<DefaultObjectArrayT>(true, &QObject::staticMetaObject)) {}

GlobalObjectManagerT::~GlobalObjectManagerT() {
    _GlobalObjects.reset();
}

void GlobalObjectManagerT::registerGlobalObject(QObject* anObject) {
    _GlobalObjects->addObject(anObject);
}

void GlobalObjectManagerT::cleanUp() {
    _GlobalObjects->clear();
}

int GlobalObjectManagerT::nrGlobalObjects() const {
    return _GlobalObjects->nrObjects();
}

QObject* GlobalObjectManagerT::getGlobalObjects(int anIndex) const {
    return _GlobalObjects->objects(anIndex);
}
