// The .reg format: every form regedit writes, faults with their line numbers, and the exact
// bytes of an export.

#include "RegFile.h"

#include <gtest/gtest.h>

namespace {

// Feeds .reg text to the parser and checks the items or the error that come back, then has the
// formatter write keys out and parses those bytes again. One sample serves the first two tests:
// the first pins what its UTF-8 form yields, the second takes that result as the reference for
// other encodings. The helper on this line builds UTF-16 on its own, so an export is compared with
// bytes the formatter did not make. The last test parses key names apart from any file.
QByteArray Utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        // Low byte first, to agree with the byte order mark FF FE: '€' is U+20AC and becomes AC
        // 20.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Positions count here: the tests expect fixed line numbers and item indexes, and blank lines, the
// remark and the continued line are all counted. A line added in the middle shifts what follows
// it.
const QString kSample = QStringLiteral("Windows Registry Editor Version 5.00\n"
                                       "\n"
                                       "; set by the installer\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve\\kolva]\n"
                                       "\"UpdateServer\"=\"http://127.0.0.1:8080/\"\n"
                                       "@=\"standaard\"\n"
                                       "\"Pad\" = \"C:\\\\Data\\\\ \\\"x\\\" Zoë €\"\n"
                                       "\"Count\"=dword:0000001f\n"
                                       "\"Bin\"=hex:01,02,\\\n"
                                       "  ff\n"
                                       "\"Exp\"=hex(2):25,00,41,00,00,00\n"
                                       "\"Multi\"=hex(7):61,00,00,00,00,00\n"
                                       "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
                                       "\"Leeg\"=hex:\n"
                                       "\"Weg\"=-\n"
                                       "\n"
                                       "[-HKCU\\SOFTWARE\\Oud]\n"
                                       "[hkcu\\Software\\Nieuw\\]\n");

TEST(RegFile, ParsesEveryFormRegeditWrites) {
    const auto items = ParseRegFile(kSample.toUtf8());
    const RegKeyName kolva{HKEY_LOCAL_MACHINE, "SOFTWARE\\tamsolve\\kolva"};
    struct Expected {
        RegFileItem::Kind kind;
        RegKeyName key;
        QString name;
        TRegValue value;
        int line;
    };
    // Eighteen lines give thirteen items. A continued value is reported at its first line, so
    // "Bin" is at 9 and "Exp" at 11. The bytes 25,00,41,00,00,00 are UTF-16 for %A and its
    // terminator; hex(7) has one more terminator to close the list. "@" becomes the empty name,
    // and the last key shows that lower-case hkcu is accepted and one trailing backslash dropped.
    const std::vector<Expected> expected = {
        {RegFileItem::Key, kolva, "", {}, 4},
        {RegFileItem::Value, kolva, "UpdateServer", TRegValue::FromString("http://127.0.0.1:8080/"),
         5},
        {RegFileItem::Value, kolva, "", TRegValue::FromString("standaard"), 6},
        {RegFileItem::Value, kolva, "Pad", TRegValue::FromString("C:\\Data\\ \"x\" Zoë €"), 7},
        {RegFileItem::Value, kolva, "Count", TRegValue::FromDword(31), 8},
        {RegFileItem::Value, kolva, "Bin", TRegValue::FromBinary("\x01\x02\xff"), 9},
        {RegFileItem::Value, kolva, "Exp", TRegValue::FromString("%A", REG_EXPAND_SZ), 11},
        {RegFileItem::Value, kolva, "Multi", TRegValue::FromMultiString({"a"}), 12},
        {RegFileItem::Value, kolva, "Q", TRegValue::FromQword(1), 13},
        {RegFileItem::Value, kolva, "Leeg", TRegValue::FromBinary({}), 14},
        {RegFileItem::DeleteValue, kolva, "Weg", {}, 15},
        {RegFileItem::DeleteKey, {HKEY_CURRENT_USER, "SOFTWARE\\Oud"}, "", {}, 17},
        {RegFileItem::Key, {HKEY_CURRENT_USER, "Software\\Nieuw"}, "", {}, 18},
    };
    // Fatal on a difference, because the loop uses one index for both vectors.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].kind, expected[i].kind);
        EXPECT_EQ(items[i].key.root, expected[i].key.root);
        EXPECT_EQ(items[i].key.path, expected[i].key.path);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].value.type, expected[i].value.type);
        EXPECT_EQ(items[i].value.data, expected[i].value.data);
        EXPECT_EQ(items[i].line, expected[i].line);
    }
}

TEST(RegFile, ReadsUtf16AndUtf8AndAnsi) {
    const auto reference = ParseRegFile(kSample.toUtf8());
    QString crlf = kSample;
    crlf.replace("\n", "\r\n");
    // The first two have a byte order mark and CRLF line ends, the last has neither.
    for (const QByteArray& bytes :
         {Utf16(crlf), QByteArray("\xEF\xBB\xBF") + crlf.toUtf8(), kSample.toUtf8()}) {
        const auto items = ParseRegFile(bytes);
        ASSERT_EQ(items.size(), reference.size());
        // Item 3 is "Pad", whose ë and € are stored as different bytes in UTF-8 and UTF-16.
        EXPECT_EQ(items[3].value, reference[3].value);
        EXPECT_EQ(items[5].value, reference[5].value); // continued hex line
    }
    // Without a mark, and with EB followed by a quote, this is not valid UTF-8, so the byte must
    // be read as ANSI, where it is ë in the Western code page.
    const auto ansi =
        ParseRegFile("Windows Registry Editor Version 5.00\n[HKLM\\a]\n\"n\"=\"Zo\xEB\"\n");
    EXPECT_EQ(ansi[1].value.AsString(), "Zoë");
}

// A value of megabytes, as regedit writes it: 25 bytes a line, continued after a backslash.
TEST(RegFile, ReadsALargeHexValue) {
    QByteArray expected(2 * 1024 * 1024 + 7, Qt::Uninitialized);
    // i * 7 alone repeats after 256 bytes; the slowly growing i / 251 makes neighbouring stretches
    // differ, so a lost or repeated one shows.
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = char(i * 7 + i / 251);
    QByteArray file = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\tamsolve]\r\n\"Groot\"=hex:";
    // The separator goes before each piece except the first, so no comma is left at the end, which
    // would ask for one more byte. The last piece is shorter: 2097159 bytes make 83886 full lines
    // and one of 9.
    for (qsizetype i = 0; i < expected.size(); i += 25)
        file += (i > 0 ? ",\\\r\n  " : "") + expected.mid(i, 25).toHex(',');
    file += "\r\n\"Daarna\"=dword:00000001\r\n";
    const auto items = ParseRegFile(file);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].value.type, quint32(REG_BINARY));
    EXPECT_EQ(items[1].value.data, expected);
    EXPECT_EQ(items[2].line, 5 + int((expected.size() - 1) / 25));
    EXPECT_EQ(items[2].value, TRegValue::FromDword(1));
}

TEST(RegFile, MalformedFileFailsAtItsLine) {
    const QString head = "Windows Registry Editor Version 5.00\n\n[HKLM\\a]\n";
    struct Case {
        QString text;
        int line;
        QString what;
    };
    const std::vector<Case> cases = {
        {"REGEDIT5\n[HKLM\\a]\n", 1, "de eerste regel is niet"},
        {"", 1, "de eerste regel is niet"},
        {"Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", 2, "waarde zonder sleutel"},
        {head + "[HKEY_CLASSES_ROOT\\x]\n", 4, "ongeldige sleutel"},
        {head + "[HKLM\\a\\\\b]\n", 4, "ongeldige sleutel"},
        {head + "[HKLM\\a\n", 4, "] ontbreekt"},
        {head + "\"a\"=\"open\n", 4, "afsluitend aanhalingsteken ontbreekt"},
        {head + "\"a\"=\"x\\y\"\n", 4, "ongeldig teken na \\"},
        {head + "\"a\"=\"x\" y\n", 4, "tekst na het afsluitende"},
        {head + "\"a\" \"b\"\n", 4, "= ontbreekt"},
        {head + "\"a\"=dword:123456789\n", 4, "ongeldige dword-waarde"},
        {head + "\"a\"=dword:\n", 4, "ongeldige dword-waarde"},
        // Characters beyond ASCII are no hexadecimal digits, whatever isxdigit() says of them.
        {head + "\"a\"=dword:\u374c\n", 4, "ongeldige dword-waarde"},
        {head + "\"a\"=hex(\u374c):00\n", 4, "ongeldig type"},
        {head + "\"a\"=hex:\u374c\u374c\n", 4, "ongeldige byte"},
        {head + "\"a\"=hex:01,2\n", 4, "ongeldige byte '2'"},
        {head + "\"a\"=hex:01,,02\n", 4, "ongeldige byte ''"},
        {head + "\"a\"=hex(zz):00\n", 4, "ongeldig type"},
        {head + "\"a\"=hex(2)00\n", 4, ": ontbreekt"},
        {head + "\"x\"=\"1\"\n\"a\"=hex:01,\\", 5, "eindigt midden in een waarde"},
        {head + "\"a\"=hex:01,\\\n", 4, "ongeldige byte ''"},
        {head + "\"a\"=hex:01,\\\n  zz\n\"b\"=\"c\"\n", 4, "ongeldige byte 'zz'"},
        {head + "\"a\"=str:x\n", 4, "onbekend soort waarde"},
        {head + "[-HKLM\\b]\n\"a\"=\"b\"\n", 5, "onder een sleutel die wordt verwijderd"},
        {head + "\n\nwhat is this\n", 6, "onbekende regel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            ParseRegFile(c.text.toUtf8());
            // Reached only when the parser accepts the text; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const ERegFileError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_TRUE(e.Message().startsWith(QString("regel %1: ").arg(c.line)))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.what)) << e.Message().toStdString();
        }
    }
}

TEST(RegFile, ExportIsRegeditText) {
    // "Short" is a DWORD of one byte, which dword: cannot express, and "Lf" holds a line break,
    // which a quoted string cannot; both must fall back to hex with their type number.
    const RegFileKey key{{HKEY_CURRENT_USER, "SOFTWARE\\t"},
                         {{"", TRegValue::FromString("C:\\x \"q\"")},
                          {"D", TRegValue::FromDword(0xABCDEF)},
                          {"Short", TRegValue{REG_DWORD, QByteArray("\x01", 1)}},
                          {"Lf", TRegValue::FromString("a\nb")},
                          {"E", TRegValue::FromString("%P%", REG_EXPAND_SZ)},
                          {"B", TRegValue::FromBinary(QByteArray(30, '\x7f'))}}};
    // Hex lines break by width, not by a fixed number of bytes: "B"=hex: takes 8 characters, 23
    // bytes take 69 and the backslash one, 78 in all. The other 7 bytes follow after the indent.
    const QString expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\t]\r\n"
        "@=\"C:\\\\x \\\"q\\\"\"\r\n"
        "\"D\"=dword:00abcdef\r\n"
        "\"Short\"=hex(4):01\r\n"
        "\"Lf\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
        "\"E\"=hex(2):25,00,50,00,25,00,00,00\r\n"
        "\"B\"=hex:7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,7f,\\\r\n"
        "  7f,7f,7f,7f,7f,7f,7f\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE]\r\n"
        "\r\n";
    // The second key has neither path nor values, so only the name of its root is written.
    const QByteArray bytes = FormatRegFile({key, {{HKEY_LOCAL_MACHINE, ""}, {}}});
    EXPECT_EQ(bytes, Utf16(expected));

    const auto items = ParseRegFile(bytes);
    // Two keys and six values; the values start at item 1, after their key.
    ASSERT_EQ(items.size(), 8u);
    for (size_t i = 0; i < key.values.size(); ++i) {
        EXPECT_EQ(items[i + 1].name, key.values[i].first);
        EXPECT_EQ(items[i + 1].value, key.values[i].second) << key.values[i].first.toStdString();
    }
    // A string with a line break can be written as hex, but a value name has no such form, so the
    // export has to fail.
    EXPECT_THROW(FormatRegFile({{{HKEY_CURRENT_USER, "x"}, {{"a\nb", {}}}}}), Exception);
}

TEST(RegFile, KeyNamesAsAdministratorsTypeThem) {
    struct Case {
        QString text;
        bool valid;
        HKEY root;
        QString path;
    };
    // A bare root is valid and has an empty path. HKLMX shows that the root's name must end at a
    // backslash or at the end of the text, and the two last cases that an empty part is refused in
    // any place but the end. Root and path of the invalid cases are fillers that are not compared.
    const std::vector<Case> cases = {
        {"HKLM\\SOFTWARE\\x", true, HKEY_LOCAL_MACHINE, "SOFTWARE\\x"},
        {"hkey_local_machine\\SOFTWARE", true, HKEY_LOCAL_MACHINE, "SOFTWARE"},
        {"HKCU", true, HKEY_CURRENT_USER, ""},
        {"HKEY_CURRENT_USER\\a\\", true, HKEY_CURRENT_USER, "a"},
        {"HKCR\\a", false, 0, ""},
        {"HKLMX\\a", false, 0, ""},
        {"HKLM\\\\a", false, 0, ""},
        {"HKLM\\a\\\\b", false, 0, ""},
    };
    for (const Case& c : cases) {
        const auto key = ParseRegKeyName(c.text);
        ASSERT_EQ(key.has_value(), c.valid) << c.text.toStdString();
        if (key) {
            EXPECT_EQ(key->root, c.root);
            EXPECT_EQ(key->path, c.path);
        }
    }
}

} // namespace
