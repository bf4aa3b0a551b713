#pragma once
// The line splitter behind winExecWaitAndCaptureEx: console output, fed byte by byte in any
// pieces, becomes lines the way a console window shows them.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QStringList>

namespace foundation {

class CaptureLineSplitter {
public:
    // Without `treatCarriageReturnsAsLineFeeds`, CR LF and a lone LF end a line and a lone CR
    // lets the following text overwrite the current line (progress output). With it, every CR
    // ends a line and LF is ignored.
    explicit CaptureLineSplitter(bool treatCarriageReturnsAsLineFeeds);

    // Feeds the bytes in order, as text in the ANSI code page; the state carries over from one
    // call to the next. Zero bytes carry no text and are skipped.
    void feed(const QByteArray& bytes);
    void feed(char byte);

    // The lines so far, the current one last, without the text still pending.
    const QStringList& lines() const { return lines_; }
    // Ends the output: the pending text is appended to the last line, and the result is every
    // line followed by CR LF. Output without any byte gives one line break.
    String finish();

private:
    static constexpr int kNone = -1;

    void replaceCurrent() { lines_.last() = pending_; }

    bool treatCrAsLf_;
    QStringList lines_{String()};
    String pending_;
    int b1_ = kNone; // the byte handled before the current one
    int b2_ = kNone; // the byte before that
};

} // namespace foundation
