#pragma once
// TDebug: the debug log every part of the system writes to.
//
// One append-only file per program, "<program name>.log" in the log folder, 8-bit ANSI text with
// CR LF line ends. Each entry gets a fixed-width prefix (time, module, thread, machine, caller
// location); long messages are wrapped. Logging is always on and never fails towards the caller.

#include "platform/rtl/Format.h"
#include "platform/rtl/String.h"

#include <cstddef>

class Exception;
class QObject;

// The object in whose handler an exception was caught: a component, the caught exception
// itself, or nothing. A report only names it; it does not own it.
class TSender {
public:
    TSender(std::nullptr_t = nullptr) {}                           // NOLINT: nil reads as no sender
    TSender(const QObject* object) : object_(object) {}            // NOLINT
    TSender(const Exception* exception) : exception_(exception) {} // NOLINT
    const QObject* Object() const { return object_; }
    const Exception* AsException() const { return exception_; }

private:
    const QObject* object_ = nullptr;
    const Exception* exception_ = nullptr;
};

struct TDebug {
    // Writes one entry. Control characters in `msg` and `location`, line breaks among them, are
    // written as escapes ("\x0d", see foundation::logformat::Escaped): text never starts a line of
    // its own, only the wrapping of a long entry does. Never raises: a log folder that can't be
    // written, a full disk or a locked file lose the entry and the caller goes on.
    static void log(const String& msg, const String& location);
    // Formats `fmt` with `args` first; a format that does not match its arguments raises
    // EConvertError and nothing is logged.
    static void log(const String& fmt, const TVarRecs& args, const String& location);
    // Writes the framed exception report: five entries, each with `location`, that open and
    // close the frame around the environment and exception sections. `sender` and `exception`
    // may be absent and change no line. Never raises.
    static void log(const TSender& sender, const Exception* exception, const String& location);
    // The exception section of the report; it adds no lines of its own, so a report stays five
    // lines whatever it is given. Never raises.
    static void writeExceptionReport(const TSender& sender, const Exception* exception,
                                     const String& location);

    // The folder the log goes to; set to the application folder when the library starts and
    // cleared when it stops. Empty means the application folder.
    static String LogFolder();
    static void setLogFolder(const String& folder);

    // The full name of the log file as the next entry will use it.
    static String LogFileName();
};
