#pragma once
// A registry value in the form Windows stores it: a REG_* type and its bytes.

#include "platform/rtl/String.h"

#include <QByteArray>
#include <QStringList>

// The value types of the registry, numbered as on Windows.
constexpr quint32 REG_NONE = 0;
constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_EXPAND_SZ = 2;
constexpr quint32 REG_BINARY = 3;
constexpr quint32 REG_DWORD = 4;
constexpr quint32 REG_DWORD_BIG_ENDIAN = 5;
constexpr quint32 REG_LINK = 6;
constexpr quint32 REG_MULTI_SZ = 7;
constexpr quint32 REG_RESOURCE_LIST = 8;
constexpr quint32 REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr quint32 REG_RESOURCE_REQUIREMENTS_LIST = 10;
constexpr quint32 REG_QWORD = 11;

// How TRegistry classifies a value; every type without a name of its own is rdUnknown.
enum TRegDataType {
    rdUnknown,
    rdString,
    rdExpandString,
    rdInteger,
    rdBinary,
    rdMultiString,
    rdInt64
};

TRegDataType RegDataTypeOf(quint32 regType);

struct TRegValue {
    quint32 type = REG_NONE;
    QByteArray data;

    // Text as UTF-16LE followed by its terminating zero (REG_SZ, REG_EXPAND_SZ).
    static TRegValue FromString(const String& text, quint32 type = REG_SZ);
    // Each line followed by a zero, and one more zero at the end (REG_MULTI_SZ).
    static TRegValue FromMultiString(const QStringList& lines);
    static TRegValue FromDword(quint32 value);
    static TRegValue FromQword(quint64 value);
    static TRegValue FromBinary(const QByteArray& bytes, quint32 type = REG_BINARY);

    // The UTF-16LE text up to the first zero character (or the end; an odd last byte is dropped).
    String AsString() const;
    // The zero-separated texts up to the empty one that ends the list.
    QStringList AsMultiString() const;

    bool operator==(const TRegValue&) const = default;
};
