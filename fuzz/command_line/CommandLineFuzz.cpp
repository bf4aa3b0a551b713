// libFuzzer target: the command-line splitter. Any text splits without fault; arguments quoted
// the way Windows programs quote them come back exactly; splitting is stable once quoted again;
// and a program name in front changes nothing about the arguments.

#include "FuzzCheck.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Shell.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// The quoting that CommandLineToArgvW undoes: plain when nothing needs it, else in double
// quotes with the backslashes in front of a quote (and at the end) doubled.
String Quote(const String& argument) {
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
        !argument.contains(u'"'))
        return argument;
    String out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        out += String(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        out += c;
        backslashes = 0;
    }
    out += String(backslashes * 2, u'\\');
    return out + u'"';
}

String Join(const QStringList& arguments, const String& blank) {
    String line;
    for (const String& argument : arguments)
        line += (line.isEmpty() ? String() : blank) + Quote(argument);
    return line;
}

String Show(const QStringList& list) {
    return u'[' + list.join(QStringLiteral("] [")) + u']';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const String blank = in.ConsumeBool() ? QStringLiteral(" ") : QStringLiteral("\t ");

    // Arguments made up from the input, quoted and split again.
    QStringList arguments;
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const std::string bytes = in.ConsumeRandomLengthString(40);
        arguments << String::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                       qsizetype(bytes.size() / 2));
    }
    const String joined = Join(arguments, blank);
    const QStringList split = os::SplitCommandLine(joined);
    if (split != arguments)
        fuzz::Fail("quoted arguments come back", Show(arguments), Show(split));

    // Any text.
    const String line = String::fromUtf8(in.ConsumeRemainingBytesAsString());
    const QStringList parts = os::SplitCommandLine(line);
    for (const String& part : parts)
        fuzz::Check(!part.isEmpty() || line.contains(u'"'), "an empty argument needs quotes");
    const QStringList again = os::SplitCommandLine(Join(parts, blank));
    if (again != parts)
        fuzz::Fail("splitting is stable once quoted again", Show(parts), Show(again));

    const os::CommandLine parsed =
        os::ParseCommandLine(QStringLiteral("\"C:\\Program Files\\x.exe\" ") + line);
    fuzz::CheckEqual(QStringLiteral("C:\\Program Files\\x.exe"), parsed.program, "program name");
    if (parsed.arguments != parts)
        fuzz::Fail("arguments after a program name", Show(parts), Show(parsed.arguments));
    return 0;
}
