#include "platform/rtl/Exception.h"

Exception::Exception(String message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

Exception::~Exception() = default;

void Exception::setMessage(const String& message) {
    message_ = message;
    utf8_ = message_.toStdString();
}

namespace rtl {
void ListIndexError(qsizetype index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
} // namespace rtl
