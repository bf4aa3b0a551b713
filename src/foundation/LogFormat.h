#pragma once
// The fixed-size pieces of the debug log's entries; public so that every rule can be checked on
// its own.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace foundation::logformat {

inline constexpr qint64 kMaxLogSize = 33'554'432;

// `text` with every control character written as an escape of two lower-case hex digits, "\x1b"
// for ESC: the C0 controls (CR and LF among them), DEL and the C1 controls U+0080..U+009F. Text
// from servers, files and certificates thus cannot start a line of its own in the log nor drive
// the terminal it is read on. A backslash stays as it is, since Windows-style names such as
// registry keys ("HKLM\SOFTWARE\...") are common in the log and doubling it would garble them;
// the price is that a literal "\x1b" in the text reads the same as an escaped ESC.
QString Escaped(const QString& text);
// The first `width` bytes of `text`, trimmed of blanks and control characters, padded with
// spaces to `width`.
QByteArray Fitted(const QByteArray& text, int width);
// `number` in decimal, cut to its last five digits and padded with "0" to five.
QByteArray FiveDigits(qint64 number);
// The 79-character prefix of one line (with single-character separators).
QByteArray Prefix(const QByteArray& timestamp, qint64 module, qint64 thread,
                  const QByteArray& machine, const QByteArray& location);
// Breaks `text` into lines of at most `width` characters at CR, blank, comma and full stop,
// never inside a quoted stretch; the inserted break is CR LF.
QByteArray Wrap(const QByteArray& text, int width);
// The bytes of one entry: every line with its prefix, continuation mark and CR LF.
QByteArray Entry(const QByteArray& prefix, const QByteArray& message);

} // namespace foundation::logformat
