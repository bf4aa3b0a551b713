/*
 * Builds the argument list in one left-to-right pass, carrying the argument so far, whether one
 * has begun and whether a quote is open.
 */
#include "platform/os/Shell.h"

namespace os {

QStringList SplitCommandLine(const String& commandLine) {
    QStringList arguments;
    String current;
    bool inArgument = false, quoted = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = commandLine[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument)
                arguments.append(std::exchange(current, String()));
            inArgument = false;
            ++i;
            continue;
        }
        // Set before the character is looked at, so a bare "" still yields an empty argument.
        inArgument = true;
        if (c == u'\\') {
            qsizetype count = 0;
            while (i + count < n && commandLine[i + count] == u'\\')
                ++count;
            // Three backslashes and a quote append one backslash and the quote, and count grows to
            // 4 to step over it. After an even run the quote is left for the next round, which
            // handles it as a quote.
            if (i + count < n && commandLine[i + count] == u'"') {
                current.append(String(count / 2, u'\\'));
                if (count % 2 == 1) {
                    current.append(u'"');
                    ++count;
                }
            } else {
                current.append(String(count, u'\\'));
            }
            i += count;
        } else if (c == u'"') {
            if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
                current.append(u'"');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            current.append(c);
            ++i;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace os
