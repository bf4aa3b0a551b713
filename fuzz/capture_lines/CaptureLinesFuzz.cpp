// libFuzzer target: the line splitter of captured console output. Whatever the pieces the pipe
// delivers the bytes in, the lines are the same; they match a byte-by-byte reading of the
// splitter's rules; with carriage returns as line feeds the text is simply cut at every CR.

#include "FuzzCheck.h"
#include "foundation/CaptureLines.h"
#include "platform/rtl/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// One byte of the ANSI code page; a byte the code page leaves undefined shows as "?".
String Ansi(char byte) {
    const String text = rtl::FromAnsi(QByteArray(1, byte));
    return text.isEmpty() ? QStringLiteral("?") : text.left(1);
}

// The rules as the console shows output: CR LF and a lone LF end a line (the LF only counts once
// the byte after it arrives), a lone CR sends the cursor back so that the line's text is replaced
// by what follows, and text pending at the end is added to what the line held.
String Expected(const QByteArray& bytes, bool crIsLf) {
    QStringList lines{String()};
    String pending;
    int before = -1, beforeThat = -1;
    for (const char byte : bytes) {
        const int b = static_cast<unsigned char>(byte);
        if (b == 0)
            continue;
        const bool isEnd = b == '\r' || b == '\n';
        if (crIsLf ? b == '\r' : (before == '\r' && b == '\n')) {
            if (!pending.isEmpty())
                lines.last() = pending;
            lines << String();
            pending.clear();
            before = beforeThat = -1;
            continue;
        }
        if (!crIsLf && before == '\r' && beforeThat != '\n') {
            lines.last() = std::exchange(pending, isEnd ? String() : Ansi(byte));
        } else if (!crIsLf && before == '\n' && beforeThat != '\r') {
            lines.last() = std::exchange(pending, isEnd ? String() : Ansi(byte));
            lines << String();
        } else if (!isEnd) {
            pending += Ansi(byte);
        }
        beforeThat = before;
        before = b;
    }
    lines.last() += pending;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool crIsLf = in.ConsumeBool();
    const std::string cuts = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 16));
    const QByteArray output = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());

    foundation::CaptureLineSplitter whole(crIsLf);
    whole.feed(output);
    const String text = whole.finish();

    // The same bytes in pieces whose sizes the input chooses, some fed byte by byte.
    foundation::CaptureLineSplitter pieces(crIsLf);
    qsizetype at = 0;
    for (const char cut : cuts) {
        const qsizetype length =
            qMin<qsizetype>(static_cast<unsigned char>(cut) % 64, output.size() - at);
        if (cut & 1)
            for (qsizetype i = 0; i < length; ++i)
                pieces.feed(output[at + i]);
        else
            pieces.feed(output.mid(at, length));
        at += length;
    }
    pieces.feed(output.mid(at));
    fuzz::CheckEqual(text, pieces.finish(), "the pieces do not change the lines");

    fuzz::CheckEqual(Expected(output, crIsLf), text, "lines as the console shows them");
    fuzz::Check(text.endsWith(QStringLiteral("\r\n")), "the text ends with a line break");
    if (crIsLf) {
        QByteArray kept = output;
        kept.replace('\n', QByteArray()).replace('\0', QByteArray());
        QStringList lines;
        for (const QByteArray& line : kept.split('\r')) {
            String decoded;
            for (const char byte : line)
                decoded += Ansi(byte);
            lines << decoded;
        }
        fuzz::CheckEqual(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), text,
                         "every CR ends a line");
    }
    return 0;
}
