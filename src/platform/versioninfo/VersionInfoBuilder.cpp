// Writes VS_VERSIONINFO blocks. Kept free of everything but Qt Core and the runtime, so that the
// build's generator (tools/kolva-versionres) can compile it on its own.

#include "platform/rtl/Exception.h"
#include "platform/versioninfo/VersionResource.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace os {
namespace {

constexpr quint16 BinaryValue = 0;
constexpr quint16 TextValue = 1;

class BlockWriter {
public:
    void pad() {
        while (block_.size() % 4 != 0)
            block_.append('\0');
    }
    void word(quint16 value) {
        const quint16 le = qToLittleEndian(value);
        block_.append(reinterpret_cast<const char*>(&le), 2);
    }
    void dword(quint32 value) {
        word(quint16(value & 0xFFFF));
        word(quint16(value >> 16));
    }
    void text(const String& s) {
        for (QChar c : s)
            word(c.unicode());
        word(0);
    }

    // One node: header, key, value, then the children, each on a 32-bit boundary. The node's
    // length covers the padding between its children but not after the last one.
    void node(const String& key, quint16 type, quint16 valueLength,
              const std::function<void()>& value, const std::function<void()>& children = {}) {
        pad();
        const qsizetype start = block_.size();
        word(0);
        word(valueLength);
        word(type);
        text(key);
        pad();
        if (value)
            value();
        if (children) {
            pad();
            children();
        }
        const qsizetype length = block_.size() - start;
        if (length > 0xFFFF)
            throw ERangeError(QStringLiteral("Version resource too large"));
        const quint16 le = qToLittleEndian(quint16(length));
        std::memcpy(block_.data() + start, &le, 2);
    }

    QByteArray take() { return std::move(block_); }

private:
    QByteArray block_;
};

quint32 High(const std::array<quint16, 4>& v) {
    return quint32(v[0]) << 16 | v[1];
}
quint32 Low(const std::array<quint16, 4>& v) {
    return quint32(v[2]) << 16 | v[3];
}

quint32 Translation(const String& languageCodePage) {
    bool ok = languageCodePage.size() == 8;
    const uint parsed = ok ? languageCodePage.toUInt(&ok, 16) : 0;
    if (!ok)
        throw EConvertError(
            QStringLiteral("'%1' is not a language and code page").arg(languageCodePage));
    // Translation lists the language in the low word, the code page in the high word.
    return (parsed & 0xFFFF) << 16 | parsed >> 16;
}

} // namespace

QByteArray BuildVersionInfo(const VersionInfoContents& contents) {
    QList<quint32> translations;
    for (const VersionStringTable& table : contents.stringTables)
        translations.append(Translation(table.languageCodePage));

    BlockWriter w;
    const auto fixedInfo = [&] {
        w.dword(0xFEEF04BD); // signature
        w.dword(0x00010000); // structure version 1.0
        w.dword(High(contents.fileVersion));
        w.dword(Low(contents.fileVersion));
        w.dword(High(contents.productVersion));
        w.dword(Low(contents.productVersion));
        w.dword(0x3F);    // file flags mask
        w.dword(0);       // file flags
        w.dword(0x40004); // VOS_NT_WINDOWS32
        w.dword(1);       // VFT_APP
        w.dword(0);       // subtype
        w.dword(0);       // date, high
        w.dword(0);       // date, low
    };
    const auto stringFileInfo = [&] {
        for (const VersionStringTable& table : contents.stringTables) {
            w.node(table.languageCodePage.toUpper(), TextValue, 0, {}, [&] {
                for (const auto& [key, value] : table.strings)
                    // Captured by name: clang before 16 cannot capture a structured binding.
                    w.node(key, TextValue, quint16(value.size() + 1),
                           [&w, &text = value] { w.text(text); });
            });
        }
    };
    const auto varFileInfo = [&] {
        w.node(QStringLiteral("Translation"), BinaryValue, quint16(translations.size() * 4), [&] {
            for (quint32 t : translations)
                w.dword(t);
        });
    };
    w.node(QStringLiteral("VS_VERSION_INFO"), BinaryValue, 52, fixedInfo, [&] {
        w.node(QStringLiteral("StringFileInfo"), TextValue, 0, {}, stringFileInfo);
        w.node(QStringLiteral("VarFileInfo"), TextValue, 0, {}, varFileInfo);
    });
    return w.take();
}

bool ParseVersionNumber(const String& text, std::array<quint16, 4>& version) {
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4)
        return false;
    std::array<quint16, 4> parsed{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = !parts[i].isEmpty();
        for (QChar c : parts[i])
            ok = ok && c >= u'0' && c <= u'9';
        const uint n = ok ? parts[i].toUInt(&ok) : 0;
        if (!ok || n > 0xFFFF)
            return false;
        parsed[size_t(i)] = quint16(n);
    }
    version = parsed;
    return true;
}

} // namespace os
