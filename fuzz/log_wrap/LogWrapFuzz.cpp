// libFuzzer target: the debug log's wrapping and its size bound. Wrapping only inserts line
// breaks and never breaks early or inside quotes; every line of an entry carries the prefix;
// what TDebug::log appends is exactly the entry of its message; an overflowing file moves to
// its dated archive unless that archive is already there.

#include "FuzzCheck.h"
#include "foundation/Debug.h"
#include "foundation/LogFormat.h"
#include "foundation/UtilityDiagnostics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

QTemporaryDir* g_dir = nullptr;

bool IsBreak(char c) {
    return c == '\r' || c == ' ' || c == ',' || c == '.';
}

QByteArray WithoutLineBreaks(QByteArray text) {
    return text.replace("\r\n", QByteArray());
}

void CheckWrap(const QByteArray& text, int width) {
    const QByteArray wrapped = foundation::logformat::Wrap(text, width);
    if (WithoutLineBreaks(wrapped) != WithoutLineBreaks(text))
        fuzz::Fail("wrapping only inserts line breaks", QString::fromLatin1(text.toHex()),
                   QString::fromLatin1(wrapped.toHex()));
    if (text.contains('"') || text.contains('\''))
        return;
    // Without quotes a line runs past the width only as one word: no break character stands
    // inside it, only at its end.
    for (const QByteArray& line : wrapped.split('\n')) {
        const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
        if (body.size() <= width)
            continue;
        for (qsizetype i = 1; i + 1 < body.size(); ++i)
            if (IsBreak(body[i]))
                fuzz::Fail("a long line has no break character inside", QString::number(width),
                           QString::fromLatin1(body));
    }
}

void CheckEntry(const QByteArray& prefix, const QByteArray& message) {
    const QByteArray entry = foundation::logformat::Entry(prefix, message);
    fuzz::Check(entry.startsWith(prefix) && entry.endsWith("\r\n"),
                "an entry starts with its prefix");
    if (message.startsWith('!'))
        return;
    for (const QByteArray& line : entry.chopped(2).split('\n'))
        fuzz::Check(line.startsWith(prefix), "every wrapped line carries the prefix");
}

QByteArray ReadAll(const String& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const String& name, const QByteArray& bytes) {
    QFile file(name);
    fuzz::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(bytes) == bytes.size(),
                "the fixture file can be written");
}

// One entry through the real log, into an empty file, compared with the entry of its message as
// the log writes it: control characters escaped, so that no text breaks a line of its own.
void CheckLog(const String& message) {
    const String logFile = TDebug::LogFileName();
    WriteAll(logFile, QByteArray());
    TDebug::log(message, QStringLiteral("fuzz"));
    const QByteArray written = ReadAll(logFile);
    const QByteArray location = "[fuzz" + QByteArray(21, ' ') + "] ";
    const qsizetype end = written.indexOf(location);
    fuzz::Check(end > 0, "the entry names its location");
    const QByteArray prefix = written.left(end + location.size());
    const QByteArray expected =
        foundation::logformat::Entry(prefix, rtl::ToAnsi(foundation::logformat::Escaped(message)));
    if (written != expected)
        fuzz::Fail("the log holds the entry of the message", QString::fromLatin1(expected.toHex()),
                   QString::fromLatin1(written.toHex()));
}

void CheckOverflow(FuzzedDataProvider& in) {
    // A name of letters and dots that is not "." or "..".
    String name = QStringLiteral("x");
    for (const char c : in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 6)))
        name += c & 1 ? u'.' : QChar(u'a' + (c >> 1) % 3);
    const qsizetype dot = name.lastIndexOf(u'.');
    const String base = dot < 0 ? name : name.left(dot);
    const String extension = dot < 0 ? String() : name.mid(dot + 1);
    const int size = in.ConsumeIntegralInRange(0, 64);
    const int maxSize = in.ConsumeIntegralInRange(-2, 64);
    const bool archived = in.ConsumeBool();

    QDir folder(g_dir->filePath(QStringLiteral("overflow")));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    const String file = folder.filePath(name);
    const QByteArray content(size, 'L');
    WriteAll(file, content);
    const String day = rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now());
    const String archive = folder.filePath(day + u'-' + base + u'.' + extension);
    if (archived)
        WriteAll(archive, "old");
    TUtilityDiagnostics::CheckFileOverflow(file, maxSize);
    if (day != rtl::FormatDateTime(QStringLiteral("yymmdd"), rtl::Now()))
        return; // midnight passed
    if (maxSize >= size || archived) {
        fuzz::Check(ReadAll(file) == content, "a file within its bound, or with an archive, stays");
        fuzz::Check(ReadAll(archive) == (archived ? "old" : ""), "an archive is never replaced");
    } else {
        fuzz::Check(!QFile::exists(file), "an overflowing file moves");
        fuzz::Check(ReadAll(archive) == content, "the archive holds the file");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_dir = new QTemporaryDir(); // lives as long as the process
    TDebug::setLogFolder(g_dir->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(1, 80);
    CheckOverflow(in);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes = QByteArray::fromStdString(rest);
    CheckWrap(bytes, width);
    CheckEntry(QByteArray(qsizetype(width % 7), 'P') + "] ", bytes);
    const QByteArray field = foundation::logformat::Fitted(bytes, width);
    fuzz::Check(field.size() == width && !(field.startsWith(' ') && field.trimmed().size() > 0) &&
                    bytes.left(width).contains(field.trimmed()),
                "a fitted field is its trimmed text padded to the width");
    CheckLog(String::fromUtf8(bytes));
    return 0;
}
