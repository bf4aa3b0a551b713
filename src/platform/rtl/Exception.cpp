/*
 * Stores each message both as String and as UTF-8, because what() hands out a pointer that must
 * outlive the call, and sorts caught failures into reportable text by rethrowing them.
 */
#include "platform/rtl/Exception.h"

#include <new>
#include <system_error>

// utf8_ is built from message_, which is declared and so initialised first; the parameter has been
// moved from by then.
Exception::Exception(String message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

Exception::~Exception() = default;

void Exception::setMessage(const String& message) {
    message_ = message;
    utf8_ = message_.toStdString();
}

namespace rtl {

TFailureText DescribeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        // Derived types must stay ahead of std::exception, which would otherwise catch them.
        return {e.Message(), e.ClassName()};
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("Onvoldoende geheugen"), QStringLiteral("EOutOfMemory")};
    } catch (const std::system_error& e) {
        return {String::fromLocal8Bit(e.what()), QStringLiteral("EOSError")};
    } catch (const std::exception& e) {
        return {String::fromLocal8Bit(e.what()), QStringLiteral("Exception")};
    } catch (...) {
        return {QStringLiteral("Onbekende fout"), QStringLiteral("Exception")};
    }
}

void ListIndexError(qsizetype index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
} // namespace rtl
