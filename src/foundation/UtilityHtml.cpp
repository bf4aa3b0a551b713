#include "foundation/UtilityHtml.h"

#include <utility>

namespace {

using Pass = std::pair<const char16_t*, const char16_t*>;

// The order matters: "&" goes first when encoding, so the references inserted by later passes
// keep their ampersands, and last when decoding, so "&amp;lt;" comes back as the text "&lt;".
constexpr Pass kEncode[] = {
    {u"&", u"&amp;"},    {u"\"", u"&quot;"},  {u"'", u"&#39;"},    {u"<", u"&lt;"},
    {u">", u"&gt;"},     {u"ó", u"&oacute;"}, {u"ò", u"&ograve;"}, {u"ö", u"&ouml;"},
    {u"é", u"&eacute;"}, {u"è", u"&egrave;"}, {u"ë", u"&euml;"},   {u"í", u"&iacute;"},
    {u"ì", u"&igrave;"}, {u"ï", u"&iuml;"},   {u"á", u"&aacute;"}, {u"à", u"&agrave;"},
    {u"ä", u"&auml;"},   {u"ú", u"&uacute;"}, {u"ù", u"&ugrave;"}, {u"ü", u"&uuml;"},
    {u"Ó", u"&Oacute;"}, {u"Ò", u"&Ograve;"}, {u"Ö", u"&Ouml;"},   {u"É", u"&Eacute;"},
    {u"È", u"&Egrave;"}, {u"Ë", u"&Euml;"},   {u"Í", u"&Iacute;"}, {u"Ì", u"&Igrave;"},
    {u"Ï", u"&Iuml;"},   {u"Á", u"&Aacute;"}, {u"À", u"&Agrave;"}, {u"Ä", u"&Auml;"},
    {u"Ú", u"&Uacute;"}, {u"Ù", u"&Ugrave;"}, {u"Ü", u"&Uuml;"},   {u"€", u"&euro;"},
    {u"\n", u"&#10;"},   {u"\r", u"&#13;"},
};

constexpr Pass kDecode[] = {
    {u"&quot;", u"\""},  {u"&#39;", u"'"},    {u"&lt;", u"<"},     {u"&gt;", u">"},
    {u"&laquo;", u"<<"}, {u"&raquo;", u">>"}, {u"&oacute;", u"ó"}, {u"&ograve;", u"ò"},
    {u"&ouml;", u"ö"},   {u"&eacute;", u"é"}, {u"&egrave;", u"è"}, {u"&euml;", u"ë"},
    {u"&iacute;", u"í"}, {u"&igrave;", u"ì"}, {u"&iuml;", u"ï"},   {u"&aacute;", u"á"},
    {u"&agrave;", u"à"}, {u"&auml;", u"ä"},   {u"&uacute;", u"ú"}, {u"&ugrave;", u"ù"},
    {u"&uuml;", u"ü"},   {u"&Oacute;", u"Ó"}, {u"&Ograve;", u"Ò"}, {u"&Ouml;", u"Ö"},
    {u"&Eacute;", u"É"}, {u"&Egrave;", u"È"}, {u"&Euml;", u"Ë"},   {u"&Iacute;", u"Í"},
    {u"&Igrave;", u"Ì"}, {u"&Iuml;", u"Ï"},   {u"&Aacute;", u"Á"}, {u"&Agrave;", u"À"},
    {u"&Auml;", u"Ä"},   {u"&Uacute;", u"Ú"}, {u"&Ugrave;", u"Ù"}, {u"&Uuml;", u"Ü"},
    {u"&euro;", u"€"},   {u"&#10;", u"\n"},   {u"&#13;", u"\r"},   {u"&amp;", u"&"},
};

// Each pass replaces every occurrence left to right, exactly and without looking again at
// what it inserted.
template <size_t N> String RunPasses(String text, const Pass (&passes)[N]) {
    for (const auto& [from, to] : passes)
        text.replace(String::fromUtf16(from), String::fromUtf16(to), Qt::CaseSensitive);
    return text;
}

} // namespace

String TUtilityHtml::prepareMsgForHTML(const String& msg) {
    return RunPasses(msg, kEncode);
}

String TUtilityHtml::prepareHTMLForMsg(const String& html) {
    return RunPasses(html, kDecode);
}
