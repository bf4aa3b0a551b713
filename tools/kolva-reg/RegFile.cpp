#include "RegFile.h"

#include "platform/os/registry_batch.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

#include <QtEndian>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const String kHeader = u"Windows Registry Editor Version 5.00"_s;

bool IsHexDigits(const String& text, qsizetype min, qsizetype max) {
    if (text.size() < min || text.size() > max)
        return false;
    // Only ASCII digits: isxdigit() is undefined beyond 255, and glibc says yes to thousands of
    // other characters there, which then read as 0.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

class Parser {
public:
    explicit Parser(const String& text) {
        String unified = text;
        unified.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        lines_ = unified.split(u'\n');
    }

    std::vector<RegFileItem> run() {
        qsizetype i = 0;
        while (i < lines_.size() && lines_[i].trimmed().isEmpty())
            ++i;
        line_ = i < lines_.size() ? int(i) + 1 : 1;
        if (i == lines_.size() || lines_[i].trimmed() != kHeader)
            fail(u"de eerste regel is niet \""_s + kHeader + u'"');
        for (++i; i < lines_.size(); ++i) {
            line_ = int(i) + 1;
            const String text = lines_[i].trimmed();
            if (text.isEmpty() || text.startsWith(u';'))
                continue;
            if (text.startsWith(u'['))
                keyLine(text);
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
    String quoted(const String& text, qsizetype& pos) const {
        String result;
        for (++pos; pos < text.size(); ++pos) {
            const QChar c = text[pos];
            if (c == u'"') {
                ++pos;
                return result;
            }
            if (c == u'\\') {
                if (++pos == text.size() || (text[pos] != u'\\' && text[pos] != u'"'))
                    fail(u"ongeldig teken na \\ in tekst tussen aanhalingstekens"_s);
            }
            result.append(text[pos]);
        }
        fail(u"afsluitend aanhalingsteken ontbreekt"_s);
    }

    void valueLine(const String& text, qsizetype& index) {
        if (!current_)
            fail(u"waarde zonder sleutel ervoor"_s);
        if (deleting_)
            fail(u"waarde onder een sleutel die wordt verwijderd"_s);
        qsizetype pos = 0;
        const String name = text.startsWith(u'@') ? (pos = 1, String()) : quoted(text, pos);
        const String rest = text.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            fail(u"= ontbreekt na de naam"_s);
        const String data = rest.mid(1).trimmed();
        RegFileItem item{RegFileItem::Value, *current_, name, {}, line_};
        if (data == u"-") {
            item.kind = RegFileItem::DeleteValue;
        } else if (data.startsWith(u'"')) {
            qsizetype end = 0;
            item.value = TRegValue::FromString(quoted(data, end));
            if (!data.mid(end).trimmed().isEmpty())
                fail(u"tekst na het afsluitende aanhalingsteken"_s);
        } else if (data.startsWith(u"dword:"_s, Qt::CaseInsensitive)) {
            const String digits = data.mid(6);
            if (!IsHexDigits(digits, 1, 8))
                fail(u"ongeldige dword-waarde"_s);
            item.value = TRegValue::FromDword(digits.toUInt(nullptr, 16));
        } else if (data.startsWith(u"hex"_s, Qt::CaseInsensitive)) {
            item.value = hexValue(data.mid(3), index);
        } else {
            fail(u"onbekend soort waarde"_s);
        }
        items_.push_back(item);
    }

    // "(N):bytes" or ":bytes" after "hex", continued on the next lines after a backslash.
    TRegValue hexValue(String data, qsizetype& index) {
        TRegValue value{REG_BINARY, {}};
        if (data.startsWith(u'(')) {
            const qsizetype close = data.indexOf(u')');
            const String type = data.mid(1, close - 1);
            if (close < 0 || !IsHexDigits(type, 1, 8))
                fail(u"ongeldig type in hex(...)"_s);
            value.type = type.toUInt(nullptr, 16);
            data = data.mid(close + 1);
        }
        if (!data.startsWith(u':'))
            fail(u": ontbreekt na hex"_s);
        String list = data.mid(1).trimmed();
        while (list.endsWith(u'\\')) {
            list.chop(1);
            if (++index == lines_.size())
                fail(u"het bestand eindigt midden in een waarde"_s);
            list += lines_[index].trimmed();
        }
        if (list.trimmed().isEmpty())
            return value;
        for (const String& part : list.split(u',')) {
            const String byte = part.trimmed();
            if (!IsHexDigits(byte, 2, 2))
                fail(Format(u"ongeldige byte '%s' in hex-gegevens"_s, {byte}));
            value.data.append(char(byte.toUInt(nullptr, 16)));
        }
        return value;
    }

    QStringList lines_;
    int line_ = 1;
    std::optional<RegKeyName> current_;
    bool deleting_ = false;
    std::vector<RegFileItem> items_;
};

String Quote(const String& text) {
    String escaped = text;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return u'"' + escaped + u'"';
}

// A REG_SZ that a quoted text carries exactly: one terminating zero and no line break.
bool IsPlainText(const TRegValue& value) {
    const String text = value.AsString();
    return value.type == REG_SZ && value.data.size() == text.size() * 2 + 2 &&
           value.data.endsWith(QByteArray(2, '\0')) && !text.contains(u'\r') &&
           !text.contains(u'\n');
}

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
        if (i + 1 < value.data.size() && column > 76) {
            out += u"\\\r\n  "_s;
            column = 2;
        }
    }
    return out;
}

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
    return Parser(rtl::DecodeText(bytes)).run();
}

QByteArray FormatRegFile(const std::vector<RegFileKey>& keys) {
    String text = kHeader + u"\r\n\r\n"_s;
    for (const RegFileKey& key : keys) {
        const String full = FullRegKeyName(key.key);
        CheckPrintable(full);
        text += u'[' + full + u"]\r\n"_s;
        for (const auto& [name, value] : key.values) {
            CheckPrintable(name);
            const String head = (name.isEmpty() ? u"@"_s : Quote(name)) + u'=';
            text += head + FormatData(value, head.size()) + u"\r\n"_s;
        }
        text += u"\r\n"_s;
    }
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
