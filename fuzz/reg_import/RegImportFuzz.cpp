// libFuzzer target: .reg import into a registry of its own (KOLVA_REGISTRY_DIR). The parser
// takes any bytes and fails only with ERegFileError; what it reads is written out again and
// read back the same; the import of a file the parser refuses changes nothing, and an import
// that succeeds leaves every value the file sets readable as it was given.

#include "FuzzCheck.h"
#include "RegCommands.h"
#include "RegFile.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>

namespace {

QTemporaryDir* g_base = nullptr;

String Describe(const RegFileItem& item) {
    return QStringLiteral("%1 %2 [%3] %4:%5")
        .arg(int(item.kind))
        .arg(FullRegKeyName(item.key), item.name)
        .arg(item.value.type)
        .arg(QString::fromLatin1(item.value.data.toHex()));
}

String Describe(const std::vector<RegFileItem>& items) {
    String text;
    for (const RegFileItem& item : items)
        text += Describe(item) + u'\n';
    return text;
}

bool IsAscii(const String& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// What regedit can write back: the keys and their values, in the file's order.
std::vector<RegFileItem> Writable(const std::vector<RegFileItem>& items) {
    std::vector<RegFileItem> kept;
    for (const RegFileItem& item : items)
        if (item.kind == RegFileItem::Key || item.kind == RegFileItem::Value)
            kept.push_back(item);
    return kept;
}

void CheckRoundTrip(const std::vector<RegFileItem>& items) {
    std::vector<RegFileKey> keys;
    for (const RegFileItem& item : Writable(items)) {
        if (item.kind == RegFileItem::Key)
            keys.push_back({item.key, {}});
        else
            keys.back().values.emplace_back(item.name, item.value);
    }
    std::vector<RegFileItem> again = ParseRegFile(FormatRegFile(keys));
    const std::vector<RegFileItem> expected = Writable(items);
    bool same = expected.size() == again.size();
    for (size_t i = 0; same && i < expected.size(); ++i)
        same = expected[i].kind == again[i].kind && expected[i].key.root == again[i].key.root &&
               expected[i].key.path == again[i].key.path && expected[i].name == again[i].name &&
               expected[i].value == again[i].value;
    if (!same)
        fuzz::Fail("written out and read back", Describe(expected), Describe(again));
}

// The file's text, decoded the way regedit's files come: a byte-order mark, else UTF-8, else ANSI.
String Text(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const String text = utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    return utf8.hasError() ? String::fromLatin1(bytes) : text;
}

bool IsAsciiHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The file's lines, broken where the parser breaks them: CR LF, CR or LF.
QList<QStringView> Lines(const String& text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(QStringView(text).sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(QStringView(text).sliced(start));
    return lines;
}

// Whether `line` holds "dword:" and up to eight hexadecimal digits that spell `value`.
bool SpellsDword(QStringView line, quint32 value) {
    for (qsizetype at = line.indexOf(u"dword:", 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(u"dword:", at + 1, Qt::CaseInsensitive)) {
        qsizetype end = at + 6;
        while (end < line.size() && IsAsciiHexDigit(line[end]))
            ++end;
        bool ok = false;
        if (end > at + 6 && end - at - 6 <= 8 &&
            line.mid(at + 6, end - at - 6).toUInt(&ok, 16) == value && ok)
            return true;
    }
    return false;
}

// A REG_DWORD comes from its own line: "dword:" and the hexadecimal digits of its value, or
// its four bytes as "hex(4):" (its bytes the round trip has already compared).
void CheckDwordsSpelled(const String& text, const std::vector<RegFileItem>& items) {
    static const QRegularExpression hex4(QStringLiteral("hex\\(0*4\\):"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QList<QStringView> lines = Lines(text);
    for (const RegFileItem& item : items) {
        if (item.kind != RegFileItem::Value || item.value.type != REG_DWORD ||
            item.value.data.size() != 4)
            continue;
        fuzz::Check(item.line >= 1 && item.line <= lines.size(), "a value names its line");
        const QStringView line = lines[item.line - 1];
        const quint32 value = qFromLittleEndian<quint32>(item.value.data.constData());
        if (!SpellsDword(line, value) && !hex4.match(line).hasMatch())
            fuzz::Fail("a dword value is spelled on its line", QString::number(value, 16),
                       Describe(item));
    }
}

int Import(const QByteArray& bytes, String& messages) {
    const String file = g_base->filePath(QStringLiteral("import.reg"));
    QFile out(file);
    fuzz::Check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    out.write(bytes) == bytes.size(),
                "the .reg file can be written");
    out.close();
    String outText;
    QTextStream outStream(&outText), errStream(&messages);
    return RunRegCommand({QStringLiteral("import"), file}, outStream, errStream);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_base = new QTemporaryDir(); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<std::vector<RegFileItem>> items;
    try {
        items = ParseRegFile(bytes);
    } catch (const ERegFileError& e) {
        fuzz::Check(e.Line() >= 1, "a fault names its line");
    }
    if (items) {
        CheckRoundTrip(*items);
        CheckDwordsSpelled(Text(bytes), *items);
    }

    // A registry of its own for every input.
    const String folder = g_base->filePath(QStringLiteral("registry"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    qputenv("KOLVA_REGISTRY_DIR", QFile::encodeName(folder));
    String messages;
    const int code = Import(bytes, messages);
    fuzz::Check(code == 0 || code == 1, "the import answers 0 or 1");
    if (!items) {
        fuzz::Check(code == 1, "a refused file fails the import");
        fuzz::Check(QDir(folder).isEmpty(), "a refused file touches no hive");
        return 0;
    }
    if (code != 0)
        return 0;

    // Without deletions, the last value each name gets is the one the registry holds.
    std::map<String, const RegFileItem*> last;
    for (const RegFileItem& item : *items) {
        if (item.kind == RegFileItem::DeleteKey || item.kind == RegFileItem::DeleteValue ||
            !IsAscii(item.key.path) || !IsAscii(item.name))
            return 0;
        if (item.kind == RegFileItem::Value)
            last[RootKeyName(item.key.root) + item.key.path.toLower() + u'\n' +
                 item.name.toLower()] = &item;
    }
    for (const auto& [name, item] : last) {
        TRegistry reg(KEY_READ);
        reg.setRootKey(item->key.root);
        fuzz::Check(reg.OpenKeyReadOnly(item->key.path), "an imported key exists");
        const std::optional<TRegValue> value = reg.ReadValue(item->name);
        if (!value || !(*value == item->value))
            fuzz::Fail("an imported value reads back", Describe(*item),
                       value ? QString::fromLatin1(value->data.toHex()) : QStringLiteral("(none)"));
    }
    return 0;
}
