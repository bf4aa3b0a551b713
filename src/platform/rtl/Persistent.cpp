/*
 * Copies state between objects in two steps: Assign hands the work to the source's AssignTo, and
 * where neither class overrides its half, the base AssignTo raises an EConvertError naming both
 * classes.
 */
#include "platform/rtl/Persistent.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TypInfo.h"

TPersistent::TPersistent(QObject* parent) : QObject(parent) {}

TPersistent::~TPersistent() = default;

String TPersistent::ClassName() const {
    return rtl::ClassName(this);
}

void TPersistent::Assign(const TPersistent* source) {
    if (source)
        source->AssignTo(this);
    else
        throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()));
}

void TPersistent::AssignTo(TPersistent* destination) const {
    throw EConvertError(
        QStringLiteral("Cannot assign a %1 to a %2")
            .arg(ClassName(), destination ? destination->ClassName() : QStringLiteral("nil")));
}
