// libFuzzer target: the node reader takes any text, and what it builds writes and reads again;
// the mapper reads any text into a string list and a component, failing only in the library's
// own exceptions; the mapper's read-only tree writes what the node tree writes. Built and run by
// run.sh.

#include "FuzzCheck.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"
#include "xml/XMLMapper.h"
#include "xml/XReadTree_p.h"
#include "xml/xnode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte chooses how the rest is decoded, so that both UTF-8 text and arbitrary
    // UTF-16 units (lone surrogates included) reach the reader.
    QString text;
    if (size > 0 && data[0] % 2)
        for (size_t i = 1; i + 1 < size; i += 2)
            text += QChar(char16_t(data[i] | data[i + 1] << 8));
    else
        text = QString::fromUtf8(bytes);
    TXNode node;
    node.setXML(text);
    const QString written = node.XML();
    TXNode again;
    again.setXML(written);
    (void)again.StoredValue();
    (void)node.IndexByName(text.left(8));
    const TXReadTree read(text, true);
    fuzz::CheckEqual(written, read.Root().XML(), "read-only tree writes as the node tree");
    fuzz::CheckEqual(node.StoredValue(), read.Root().StoredValue(),
                     "read-only tree stores as the node tree");

    TStringList lines;
    TComponent component;
    try {
        TUtilityXML::XMLToObject(&lines, text);
        TUtilityXML::XMLToObject(&component, text);
        (void)TUtilityXML::ObjectToXML(&component, true);
    } catch (const Exception&) {
        // A component element naming no registered class, or a taken name, fails by design.
    }
    return 0;
}
