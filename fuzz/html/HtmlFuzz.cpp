// libFuzzer target: the HTML message conversion. Decoding the encoding of any text gives that
// text back; the encoding holds none of the characters it replaces; a text without "&" decodes
// to itself.

#include "FuzzCheck.h"
#include "foundation/UtilityHtml.h"

#include <QStringView>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two bytes a UTF-16 unit, so that every character (lone surrogates included) turns up; a
    // few bytes map to the characters the conversion knows, to reach them more often.
    static const QStringView kKnown = u"&\"'<>óòöéèëíìïáàäúùüÓÒÖÉÈËÍÌÏÁÀÄÚÙÜ€\r\n;#";
    String text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        text += unit >= 0xF000 ? kKnown[unit % kKnown.size()] : QChar(unit);
    }
    const String html = TUtilityHtml::prepareMsgForHTML(text);
    fuzz::CheckEqual(text, TUtilityHtml::prepareHTMLForMsg(html), "decoding the encoding");
    for (const QChar c : kKnown.left(kKnown.size() - 2).mid(1))
        fuzz::Check(!html.contains(c), "the encoding holds no character it replaces");
    if (!text.contains(u'&'))
        fuzz::CheckEqual(text, TUtilityHtml::prepareHTMLForMsg(text), "text without references");
    // The decoding of any text, references or not, never grows it.
    fuzz::Check(TUtilityHtml::prepareHTMLForMsg(text).size() <= text.size(),
                "decoding never grows");
    return 0;
}
