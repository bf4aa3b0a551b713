#pragma once
// Console byte streams and the text winExecWaitAndCaptureEx makes of them, shared by the
// splitter's own tests and the capture of real child programs.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QList>

namespace kolva::test {

struct CaptureCase {
    QByteArray bytes;
    bool crAsLf;
    String expected;
};

inline QList<CaptureCase> CaptureCases() {
    using namespace Qt::Literals::StringLiterals;
    return {
        // A CR LF ends a line; the text ends with the (empty) last line.
        {"a\r\nb\r\n", false, u"a\r\nb\r\n\r\n"_s},
        // A lone CR goes back to the line start: only the last progress text stays.
        {"10%\r20%\r\n", false, u"20%\r\n\r\n"_s},
        // Overwritten but never ended: the overwritten text stays in front.
        {"10%\r20%", false, u"10%20%\r\n"_s},
        {"one\rtwo\rthree\n", false, u"twothree\r\n"_s},
        // With CR as line feed every CR ends a line and LF is dropped.
        {"a\r\nb", true, u"a\r\nb\r\n"_s},
        {"a\rb\rc", true, u"a\r\nb\r\nc\r\n"_s},
        {"a\n\nb", true, u"ab\r\n"_s},
        {"\r\r", true, u"\r\n\r\n\r\n"_s},
        // Nothing written: one line break.
        {"", false, u"\r\n"_s},
        {"", true, u"\r\n"_s},
        // A lone LF ends a line too, and an empty line between two stays.
        {"a\nb", false, u"a\r\nb\r\n"_s},
        {"a\n\nb", false, u"a\r\n\r\nb\r\n"_s},
        {"a\r\n\r\nb", false, u"a\r\n\r\nb\r\n"_s},
        {"x\n", false, u"x\r\n"_s},
        {"\r\n", false, u"\r\n\r\n"_s},
        // Two CRs: the second overwrites the line with the empty pending text.
        {"a\r\rb", false, u"b\r\n"_s},
        // 8-bit text is Windows-1252; zero bytes carry nothing.
        {"caf\xe9 \x80\r\n", false, u"café €\r\n\r\n"_s},
        {QByteArray("a\0b\r\n", 5), false, u"ab\r\n\r\n"_s},
    };
}

} // namespace kolva::test
