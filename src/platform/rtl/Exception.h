#pragma once
// The system's one failure model: exceptions rooted in Exception, each able to name its class.

#include "platform/rtl/String.h"

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(String message);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    const String& Message() const { return message_; }
    void setMessage(const String& message);

    // The class name as the system logs it; a plain failure is "Exception".
    virtual String ClassName() const { return QStringLiteral("Exception"); }

    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
};

// Declares an exception class that inherits its base's constructors and names itself.
#define KOLVA_DECLARE_EXCEPTION(Name, Base)                                                        \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        String ClassName() const override { return QStringLiteral(#Name); }                        \
    };

KOLVA_DECLARE_EXCEPTION(EConvertError, Exception)
KOLVA_DECLARE_EXCEPTION(EListError, Exception)
KOLVA_DECLARE_EXCEPTION(ERangeError, Exception)
KOLVA_DECLARE_EXCEPTION(EInOutError, Exception)
KOLVA_DECLARE_EXCEPTION(EOSError, Exception)
KOLVA_DECLARE_EXCEPTION(EOleException, Exception)

// The silent exception: it unwinds like any other but handlers that report failures skip it.
KOLVA_DECLARE_EXCEPTION(EAbort, Exception)

namespace rtl {

// The message and class name under which a failure is reported.
struct TFailureText {
    String Message;
    String ClassName;
};

// Describes any failure the way a top-level handler reports it: ours by their own message and
// class; the standard library's by their nearest kind (std::bad_alloc as EOutOfMemory,
// std::system_error as EOSError, any other as Exception, each with its own text); anything else
// as an Exception "Onbekende fout". `failure` must not be null.
TFailureText DescribeFailure(const std::exception_ptr& failure);

// Raises the list error "List index out of bounds (%d)" for the given index.
[[noreturn]] void ListIndexError(qsizetype index);
} // namespace rtl

KOLVA_DECLARE_EXCEPTION(EFOpenError, EInOutError)
KOLVA_DECLARE_EXCEPTION(EFCreateError, EInOutError)
// A stream that could not be read or written in full: "Stream read error", "Stream write error".
KOLVA_DECLARE_EXCEPTION(EReadError, EInOutError)
KOLVA_DECLARE_EXCEPTION(EWriteError, EInOutError)
