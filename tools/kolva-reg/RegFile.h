#pragma once
// Registry key names as administrators type them, and regedit's .reg file format
// ("Windows Registry Editor Version 5.00", and the older 8-bit "REGEDIT4" for import).

#include "platform/registry/Registry.h"

#include <optional>
#include <vector>

struct RegKeyName {
    HKEY root;
    String path; // below the root, without leading backslash; empty for the root itself
};

// "HKLM\SOFTWARE\x", "HKEY_LOCAL_MACHINE\SOFTWARE\x", "HKCU", "HKEY_CURRENT_USER\..." (root
// names in any case); nothing for another root or a path that is not a key path.
std::optional<RegKeyName> ParseRegKeyName(const String& text);
// "HKEY_LOCAL_MACHINE\SOFTWARE\x".
String FullRegKeyName(const RegKeyName& key);

// One entry of a .reg file, with the line it starts on.
struct RegFileItem {
    enum Kind { Key, DeleteKey, Value, DeleteValue };
    Kind kind;
    RegKeyName key;
    String name; // Value, DeleteValue; "" is the default value ("@")
    TRegValue value;
    int line;
};

// A malformed .reg file: the message is "regel N: <what is wrong>".
class ERegFileError : public Exception {
public:
    ERegFileError(int line, const String& what);
    String ClassName() const override { return QStringLiteral("ERegFileError"); }
    int Line() const { return line_; }

private:
    int line_;
};

// Parses a .reg file as it lies on disk: UTF-16 with a byte-order mark (regedit writes
// UTF-16LE), or UTF-8 with or without one (other bytes are taken as ANSI); a REGEDIT4 file is
// ANSI throughout, the texts in its hex(1), hex(2) and hex(7) values included. Raises
// ERegFileError at the first fault; a value's hex data may continue on the next lines after a
// backslash. Time and memory grow with the size of the file alone.
std::vector<RegFileItem> ParseRegFile(const QByteArray& bytes);

// A key to export, with its values in order.
struct RegFileKey {
    RegKeyName key;
    std::vector<std::pair<String, TRegValue>> values;
};

// The .reg file of `keys` as regedit writes it: UTF-16LE with byte-order mark, CR LF, text
// values quoted, REG_DWORD as dword:, everything else as hex(N): with long lines continued.
// Raises Exception for a name that holds a line break, which the format cannot carry.
QByteArray FormatRegFile(const std::vector<RegFileKey>& keys);
