#include "RegFile.h"

#include "platform/registry/RegistryBatch.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

#include <QtEndian>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const String kHeader = u"Windows Registry Editor Version 5.00"_s;
const String kHeader4 = u"REGEDIT4"_s;

// An 8-bit file that starts, after any blank lines, with the REGEDIT4 header.
bool IsRegedit4(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size() && QChar::isSpace(uchar(bytes[i])))
        ++i;
    return bytes.sliced(i).startsWith(kHeader4.toLatin1());
}

// The text of the file; `regedit4` tells whether it is a REGEDIT4 file. A REGEDIT4 file is
// ANSI by definition, even where its bytes happen to be valid UTF-8.
String Decode(const QByteArray& bytes, bool& regedit4) {
    regedit4 = IsRegedit4(bytes);
    return regedit4 ? rtl::FromAnsi(bytes) : rtl::DecodeText(bytes);
}

bool IsHexDigit(QChar c) {
    // Only ASCII digits: isxdigit() is undefined beyond 255, and glibc says yes to thousands of
    // other characters there, which then read as 0.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The upper limit also rules out overflow: 8 digits always fit the 32 bits that toUInt returns.
bool IsHexDigits(QStringView text, qsizetype min, qsizetype max) {
    return text.size() >= min && text.size() <= max &&
           std::all_of(text.begin(), text.end(), IsHexDigit);
}

// Valid only after IsHexDigit. Setting bit 0x20 folds the case: A is 0x41, becomes 0x61 and gives
// 10.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    return u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
}

// The bytes of a hex list ("01,02,ff") that may arrive in pieces, one per continued line, each
// byte decoded as it comes: a value of many megabytes costs its own size and no more.
class HexListReader {
public:
    explicit HexListReader(QByteArray& out) : out_(out) {}

    // Returns the text of a malformed byte, or nothing.
    std::optional<String> feed(QStringView piece) {
        // The common case, "ab," after "ab," as regedit writes them, without a detour.
        qsizetype i = 0;
        // Allowed only with nothing pending, as a leftover from the previous piece belongs in
        // front of the first byte here. feed("01,0") stores 01 and keeps 0; feed("2,ff") then
        // completes 02 and keeps ff for finish().
        if (pending_.isEmpty()) {
            for (; i + 2 < piece.size() && piece[i + 2] == u',' && IsHexDigit(piece[i]) &&
                   IsHexDigit(piece[i + 1]);
                 i += 3)
                out_.append(char(HexDigitValue(piece[i]) << 4 | HexDigitValue(piece[i + 1])));
            sawComma_ = sawComma_ || i > 0;
        }
        piece = piece.sliced(i);
        for (;;) {
            const qsizetype comma = piece.indexOf(u',');
            if (comma < 0) {
                pending_ += piece;
                return std::nullopt;
            }
            sawComma_ = true;
            const auto bad = take(piece.left(comma));
            if (bad)
                return bad;
            piece = piece.mid(comma + 1);
        }
    }

    // The last byte has no comma behind it and still waits in pending_. After a trailing comma
    // nothing waits, and take returns an empty text, which is not the same as nothing: "hex:01,"
    // is reported as malformed.
    std::optional<String> finish() {
        if (!sawComma_ && pending_.trimmed().isEmpty())
            return std::nullopt; // "hex:" alone is an empty value
        return take({});
    }

private:
    std::optional<String> take(QStringView tail) {
        QStringView token = tail;
        if (!pending_.isEmpty()) {
            pending_ += tail;
            token = pending_;
        }
        token = token.trimmed();
        if (!IsHexDigits(token, 2, 2))
            return token.toString();
        out_.append(char(HexDigitValue(token[0]) << 4 | HexDigitValue(token[1])));
        // Cleared only now, since token may be a view into pending_.
        pending_.clear();
        return std::nullopt;
    }

    QByteArray& out_;
    String pending_;
    bool sawComma_ = false;
};

// A REGEDIT4 file holds the texts of hex(1), hex(2) and hex(7) values in ANSI; the hives hold
// UTF-16.
QByteArray AnsiTextToUtf16(const QByteArray& ansi) {
    const String text = rtl::FromAnsi(ansi);
    // The size counts two bytes per unit and leaves out the zero that Qt keeps behind the text, so
    // only zeros from the file itself end up in the value.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Makes one forward pass and appends an item for each key or value line. current_ and deleting_
// carry the last key line over to the value lines below it. Meant for a single run(), which gives
// items_ away.
class Parser {
public:
    Parser(String text, bool regedit4) : text_(std::move(text)), regedit4_(regedit4) {
        // One pass: replacing each CR LF in place would move the rest of the text every time.
        const QStringView all(text_);
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i] != u'\r' && all[i] != u'\n')
                continue;
            lines_.append(all.sliced(start, i - start));
            // CR LF is one line break, and so is a lone CR or LF. What follows the last break is
            // added below even when empty, so lines_ has at least one entry.
            if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        lines_.append(all.sliced(start));
    }

    std::vector<RegFileItem> run() {
        qsizetype i = 0;
        while (i < lines_.size() && lines_[i].trimmed().isEmpty())
            ++i;
        line_ = i < lines_.size() ? int(i) + 1 : 1;
        const String header = regedit4_ ? kHeader4 : kHeader;
        if (i == lines_.size() || lines_[i].trimmed() != header)
            fail(u"de eerste regel is niet \""_s + kHeader + u"\" of \""_s + kHeader4 + u'"');
        for (++i; i < lines_.size(); ++i) {
            // hexValue moves i past continued lines but leaves line_ alone, so an error inside a
            // long value is reported at the line where the value begins.
            line_ = int(i) + 1;
            const QStringView text = lines_[i].trimmed();
            if (text.isEmpty() || text.startsWith(u';'))
                continue;
            if (text.startsWith(u'['))
                keyLine(text.toString());
            else if (text.startsWith(u'"') || text.startsWith(u'@'))
                valueLine(text, i);
            else
                fail(u"onbekende regel"_s);
        }
        return std::move(items_);
    }

private:
    [[noreturn]] void fail(const String& what) const { throw ERegFileError(line_, what); }

    void keyLine(const String& text) {
        if (!text.endsWith(u']'))
            fail(u"] ontbreekt aan het eind van de sleutel"_s);
        String inner = text.mid(1, text.size() - 2);
        // [-HKCU\A] asks to delete HKCU\A; valueLine then refuses values until the next key line.
        deleting_ = inner.startsWith(u'-');
        if (deleting_)
            inner.remove(0, 1);
        const auto key = ParseRegKeyName(inner);
        if (!key)
            fail(Format(u"ongeldige sleutel '%s'"_s, {inner}));
        current_ = key;
        items_.push_back(
            {deleting_ ? RegFileItem::DeleteKey : RegFileItem::Key, *key, {}, {}, line_});
    }

    // A quoted text from text[pos], with \\ and \" as the only escapes; pos ends after it.
    String quoted(QStringView text, qsizetype& pos) const {
        String result;
        for (++pos; pos < text.size(); ++pos) {
            const QChar c = text[pos];
            if (c == u'"') {
                ++pos;
                return result;
            }
            if (c == u'\\') {
                // Other escapes are refused rather than taken literally. After this test pos is on
                // the escaped character, which is appended below: C:\\x gives C:\x.
                if (++pos == text.size() || (text[pos] != u'\\' && text[pos] != u'"'))
                    fail(u"ongeldig teken na \\ in tekst tussen aanhalingstekens"_s);
            }
            result.append(text[pos]);
        }
        fail(u"afsluitend aanhalingsteken ontbreekt"_s);
    }

    void valueLine(QStringView text, qsizetype& index) {
        if (!current_)
            fail(u"waarde zonder sleutel ervoor"_s);
        if (deleting_)
            fail(u"waarde onder een sleutel die wordt verwijderd"_s);
        qsizetype pos = 0;
        // @ stands for the default value, whose name is empty; the comma expression also moves pos
        // past it.
        const String name = text.startsWith(u'@') ? (pos = 1, String()) : quoted(text, pos);
        const QStringView rest = text.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            fail(u"= ontbreekt na de naam"_s);
        const QStringView data = rest.mid(1).trimmed();
        RegFileItem item{RegFileItem::Value, *current_, name, {}, line_};
        if (data == u"-") {
            item.kind = RegFileItem::DeleteValue;
        } else if (data.startsWith(u'"')) {
            qsizetype end = 0;
            item.value = TRegValue::FromString(quoted(data, end));
            if (!data.mid(end).trimmed().isEmpty())
                fail(u"tekst na het afsluitende aanhalingsteken"_s);
        } else if (data.startsWith(u"dword:"_s, Qt::CaseInsensitive)) {
            const QStringView digits = data.mid(6);
            if (!IsHexDigits(digits, 1, 8))
                fail(u"ongeldige dword-waarde"_s);
            item.value = TRegValue::FromDword(digits.toUInt(nullptr, 16));
        } else if (data.startsWith(u"hex"_s, Qt::CaseInsensitive)) {
            item.value = hexValue(data.mid(3), index);
        } else {
            fail(u"onbekend soort waarde"_s);
        }
        items_.push_back(std::move(item));
    }

    // "(N):bytes" or ":bytes" after "hex", continued on the next lines after a backslash.
    TRegValue hexValue(QStringView data, qsizetype& index) {
        // Plain hex is REG_BINARY. The number in brackets is itself hex, so hex(b) is type 11,
        // REG_QWORD.
        TRegValue value{REG_BINARY, {}};
        if (data.startsWith(u'(')) {
            const qsizetype close = data.indexOf(u')');
            const QStringView type = data.mid(1, close - 1);
            if (close < 0 || !IsHexDigits(type, 1, 8))
                fail(u"ongeldig type in hex(...)"_s);
            value.type = type.toUInt(nullptr, 16);
            data = data.mid(close + 1);
        }
        if (!data.startsWith(u':'))
            fail(u": ontbreekt na hex"_s);
        QStringView piece = data.mid(1).trimmed();
        // Each byte takes at least two digits and a comma: reserved once, never grown.
        qsizetype digits = piece.size();
        // Looks ahead without moving index. A list of n bytes takes 3n - 1 characters, so the 8 of
        // 01,02,ff give 8 / 3 + 1 = 3; indents and backslashes only make the estimate larger.
        for (qsizetype next = index + 1, last = index;
             lines_[last].trimmed().endsWith(u'\\') && next < lines_.size(); last = next++)
            digits += lines_[next].size();
        value.data.reserve(digits / 3 + 1);
        HexListReader reader(value.data);
        std::optional<String> bad;
        while (!bad && piece.endsWith(u'\\')) {
            bad = reader.feed(piece.chopped(1));
            if (++index == lines_.size())
                fail(u"het bestand eindigt midden in een waarde"_s);
            piece = lines_[index].trimmed();
        }
        if (!bad)
            bad = reader.feed(piece);
        if (!bad)
            bad = reader.finish();
        if (bad)
            fail(Format(u"ongeldige byte '%s' in hex-gegevens"_s, {*bad}));
        // Done on the whole list, because in some code pages a character takes several bytes,
        // which may come from different lines.
        if (regedit4_ &&
            (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ))
            value.data = AnsiTextToUtf16(value.data);
        return value;
    }

    String text_;
    bool regedit4_;
    // Views into text_, which must therefore stay unchanged while the parser is in use.
    QList<QStringView> lines_;
    int line_ = 1;
    std::optional<RegKeyName> current_;
    bool deleting_ = false;
    std::vector<RegFileItem> items_;
};

String Quote(const String& text) {
    String escaped = text;
    // Backslashes first: the other way round, the one put before a quote would be doubled too.
    // Parser::quoted undoes both.
    escaped.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return u'"' + escaped + u'"';
}

// A REG_SZ that a quoted text carries exactly: one terminating zero and no line break.
bool IsPlainText(const TRegValue& value) {
    // The text ab must take exactly 6 bytes, the last two zero. Otherwise, as with a missing
    // terminator, FormatData writes hex(1), which keeps the bytes as they are.
    const String text = value.AsString();
    return value.type == REG_SZ && value.data.size() == text.size() * 2 + 2 &&
           value.data.endsWith(QByteArray(2, '\0')) && !text.contains(u'\r') &&
           !text.contains(u'\n');
}

// Uses a readable form only where it gives back the same bytes: a REG_DWORD of 31 becomes
// dword:0000001f, but one of 3 bytes goes out as hex(4). column is the width already taken by the
// name and the equals sign.
String FormatData(const TRegValue& value, qsizetype column) {
    if (IsPlainText(value))
        return Quote(value.AsString());
    if (value.type == REG_DWORD && value.data.size() == 4)
        return u"dword:"_s + String::number(qFromLittleEndian<quint32>(value.data.constData()), 16)
                                 .rightJustified(8, u'0');
    String out =
        value.type == REG_BINARY ? u"hex:"_s : u"hex("_s + String::number(value.type, 16) + u"):"_s;
    column += out.size();
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        String byte = String::number(uchar(value.data[i]), 16).rightJustified(2, u'0');
        if (i + 1 < value.data.size())
            byte += u',';
        out += byte;
        column += byte.size();
        // A break follows a comma, not the last byte, where the backslash would pull the next line
        // into the value. A continued line starts at column 2 and grows by 3 per byte, so it
        // reaches 77 and breaks after 25 bytes.
        if (i + 1 < value.data.size() && column > 76) {
            out += u"\\\r\n  "_s;
            column = 2;
        }
    }
    return out;
}

// The parser splits lines before it looks at quotes and knows no escape for a line break, so such
// a name could not be read back. Text data with one is written as hex instead.
void CheckPrintable(const String& name) {
    if (name.contains(u'\r') || name.contains(u'\n'))
        throw Exception(Format(
            u"de naam '%s' bevat een regeleinde en past niet in een .reg-bestand"_s, {name}));
}

} // namespace

ERegFileError::ERegFileError(int line, const String& what)
    : Exception(Format(u"regel %d: %s"_s, {line, what})), line_(line) {}

std::optional<RegKeyName> ParseRegKeyName(const String& text) {
    const qsizetype slash = text.indexOf(u'\\');
    const String root = rtl::UpperCase(slash < 0 ? text : text.left(slash));
    String path = slash < 0 ? String() : text.mid(slash + 1);
    RegKeyName key{0, {}};
    if (root == u"HKLM" || root == u"HKEY_LOCAL_MACHINE")
        key.root = HKEY_LOCAL_MACHINE;
    else if (root == u"HKCU" || root == u"HKEY_CURRENT_USER")
        key.root = HKEY_CURRENT_USER;
    else
        return std::nullopt;
    if (path.startsWith(u'\\') || !TRegistryBatch::IsValidKeyPath(path))
        return std::nullopt;
    if (path.endsWith(u'\\'))
        path.chop(1);
    key.path = path;
    return key;
}

String FullRegKeyName(const RegKeyName& key) {
    return key.path.isEmpty() ? RootKeyName(key.root) : RootKeyName(key.root) + u'\\' + key.path;
}

std::vector<RegFileItem> ParseRegFile(const QByteArray& bytes) {
    bool regedit4 = false;
    // A statement of its own, because Decode must have set the flag before it is passed on.
    String text = Decode(bytes, regedit4);
    return Parser(std::move(text), regedit4).run();
}

QByteArray FormatRegFile(const std::vector<RegFileKey>& keys) {
    String text = kHeader + u"\r\n\r\n"_s;
    for (const RegFileKey& key : keys) {
        const String full = FullRegKeyName(key.key);
        CheckPrintable(full);
        text += u'[' + full + u"]\r\n"_s;
        for (const auto& [name, value] : key.values) {
            CheckPrintable(name);
            // The default value is a bare @, while a value really named @ comes out in quotes, so
            // the two stay apart.
            const String head = (name.isEmpty() ? u"@"_s : Quote(name)) + u'=';
            text += head + FormatData(value, head.size()) + u"\r\n"_s;
        }
        text += u"\r\n"_s;
    }
    // The byte order mark of little-endian UTF-16. The loop puts the low byte first whatever the
    // machine, so A becomes 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
