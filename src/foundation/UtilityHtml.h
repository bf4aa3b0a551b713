#pragma once
// Plain message text to text that can stand inside an HTML page, and back.

#include "platform/rtl/String.h"

struct TUtilityHtml {
    // `msg` with "&", quotes, "<", ">", the accented vowels of Dutch, the euro sign and the line
    // break characters replaced by HTML character references (CR LF becomes "&#13;&#10;").
    // Every other character stays as it is.
    static String prepareMsgForHTML(const String& msg);
    // The references that prepareMsgForHTML writes (and "&laquo;"/"&raquo;", read as "<<" and
    // ">>") turned back into their characters; any other reference stays as it is. Decoding the
    // encoding of a text gives that text back.
    static String prepareHTMLForMsg(const String& html);
};
