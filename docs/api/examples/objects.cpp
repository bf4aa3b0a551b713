// The example of the page Kolva::objects (docs/api/objects.md), compiled by
// scripts/consumer-check.sh.

#include "objects/GlobalObjectManager.h"
#include "objects/ObjArray.h"

int KeepUntilTheEnd() {
    //! [example]
    // An array that owns its objects: deleting an entry, or the array, disposes of the object.
    auto* documents = new DefaultObjectArrayT(true);
    documents->addObject(new QObject)->addObject(new QObject);
    documents->deleteObjectAt(0);

    // The array itself lives until the program ends, and is disposed of then.
    GlobalObjectManagerT::instance()->registerGlobalObject(documents);
    return documents->nrObjects(); // 1
    //! [example]
}
