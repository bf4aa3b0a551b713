/*
 * Converts between program values and the bytes of a registry value, low byte first whatever the
 * host's byte order. The From functions pair a type with encoded bytes; the As functions decode
 * bytes without checking the type. Single texts and lists share one encoder and one decoder, a
 * list being texts laid end to end.
 */
#include "platform/registry/RegistryValue.h"

#include <QtEndian>

TRegDataType RegDataTypeOf(quint32 regType) {
    switch (regType) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    case REG_MULTI_SZ:
        return rdMultiString;
    case REG_QWORD:
        return rdInt64;
    default:
        return rdUnknown;
    }
}

namespace {

// "A" becomes 41 00 00 00: the low byte first, then a two-byte terminating zero.
void AppendUtf16(QByteArray& out, const String& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    out.append(2, '\0');
}

// Leaves `pos` just past the terminator, so AsMultiString can go on with the next text.
String TextAt(const QByteArray& data, qsizetype& pos) {
    String text;
    for (; pos + 1 < data.size(); pos += 2) {
        // Without the uchar casts, bytes from 0x80 up would sign-extend where char is signed and
        // spoil the result.
        const char16_t u = char16_t(uchar(data[pos]) | (uchar(data[pos + 1]) << 8));
        if (u == 0) {
            pos += 2;
            return text;
        }
        text.append(QChar(u));
    }
    pos = data.size();
    return text;
}

} // namespace

TRegValue TRegValue::FromString(const String& text, quint32 type) {
    TRegValue value{type, {}};
    AppendUtf16(value.data, text);
    return value;
}

TRegValue TRegValue::FromMultiString(const QStringList& lines) {
    TRegValue value{REG_MULTI_SZ, {}};
    for (const String& line : lines)
        AppendUtf16(value.data, line);
    // An empty list is these two bytes alone.
    value.data.append(2, '\0');
    return value;
}

TRegValue TRegValue::FromDword(quint32 v) {
    TRegValue value{REG_DWORD, QByteArray(4, '\0')};
    qToLittleEndian(v, value.data.data());
    return value;
}

TRegValue TRegValue::FromQword(quint64 v) {
    TRegValue value{REG_QWORD, QByteArray(8, '\0')};
    qToLittleEndian(v, value.data.data());
    return value;
}

TRegValue TRegValue::FromBinary(const QByteArray& bytes, quint32 type) {
    return {type, bytes};
}

String TRegValue::AsString() const {
    qsizetype pos = 0;
    return TextAt(data, pos);
}

QStringList TRegValue::AsMultiString() const {
    QStringList lines;
    qsizetype pos = 0;
    while (pos + 1 < data.size()) {
        String line = TextAt(data, pos);
        if (line.isEmpty())
            break;
        lines.append(line);
    }
    return lines;
}
