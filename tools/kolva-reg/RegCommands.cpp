/*
 * Carries out one kolva-reg command line. RunRegCommand picks the command from the first argument;
 * the command parses the rest with ParseOptions, turns the key text into a RegKeyName, reads
 * through TRegistry and changes the registry through a TRegistryBatch. Commands that change
 * something queue all of it and call Apply last, so an error in the arguments, the data or an
 * import file is thrown before anything is written. Failures travel as exceptions up to
 * RunRegCommand, which prints them on err and returns 1.
 */
#include "RegCommands.h"

#include "RegFile.h"
#include "RegUsage.h"
#include "platform/registry/RegistryBatch.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// A failure of the command, reported as "FOUT: <message>".
KOLVA_DECLARE_EXCEPTION(ECommandError, Exception)

const String kDone = u"De bewerking is voltooid."_s;
const String kNotFound = u"Kan de opgegeven registersleutel of -waarde niet vinden."_s;

// Searched in both directions, by TypeName and TypeNumber. Being listed makes a type printable,
// not writable: MakeValue still refuses REG_LINK, for example.
const std::vector<std::pair<quint32, String>> kTypeNames = {
    {REG_NONE, u"REG_NONE"_s},
    {REG_SZ, u"REG_SZ"_s},
    {REG_EXPAND_SZ, u"REG_EXPAND_SZ"_s},
    {REG_BINARY, u"REG_BINARY"_s},
    {REG_DWORD, u"REG_DWORD"_s},
    {REG_DWORD_BIG_ENDIAN, u"REG_DWORD_BIG_ENDIAN"_s},
    {REG_LINK, u"REG_LINK"_s},
    {REG_MULTI_SZ, u"REG_MULTI_SZ"_s},
    {REG_RESOURCE_LIST, u"REG_RESOURCE_LIST"_s},
    {REG_FULL_RESOURCE_DESCRIPTOR, u"REG_FULL_RESOURCE_DESCRIPTOR"_s},
    {REG_RESOURCE_REQUIREMENTS_LIST, u"REG_RESOURCE_REQUIREMENTS_LIST"_s},
    {REG_QWORD, u"REG_QWORD"_s},
};

// An unset valueName means that no single value was named, while a set but empty one means the
// default value of the key. The commands test the optional itself for that reason, not the text.
// The default separator is two characters, a backslash and a zero, and not a NUL.
struct Options {
    QStringList positional;
    std::optional<String> valueName; // /v NAME, or "" for /ve
    bool allValues = false;          // /va
    bool recursive = false;          // query /s
    bool force = false;              // /f
    bool overwriteFile = false;      // /y
    String type = u"REG_SZ"_s;
    String data;
    String separator = u"\\0"_s;
};

[[noreturn]] void SyntaxError(const String& command, const String& detail) {
    throw ECommandError(u"Ongeldige syntaxis: "_s + detail + u". Typ \"kolva-reg "_s +
                        (command.isEmpty() ? String() : command + u' ') + u"/?\" voor hulp."_s);
}

// "/x" or "-x" with letters only: an option, known or not. Key names never start with a slash,
// and a file name has a dot or a second slash in it (or is written as ./NAME).
bool LooksLikeOption(const String& arg) {
    // "/v" and "-force" match; "-1" and "/tmp/a.reg" do not and count as positional arguments.
    static const QRegularExpression form(u"^[/-][A-Za-z]+$"_s);
    return form.match(arg).hasMatch();
}

// The options of the command args[0] from args[1...]; `allowed` lists the options it takes.
Options ParseOptions(const QStringList& args, const QStringList& allowed, int positional) {
    Options o;
    const String command = args[0].toLower();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const String& arg = args[i];
        if (!LooksLikeOption(arg)) {
            o.positional.append(arg);
            continue;
        }
        const String option = arg.mid(1).toLower();
        // Catches options that exist but belong to another command as well, so the chain below
        // sees only permitted ones.
        if (!allowed.contains(option))
            SyntaxError(command, Format(u"onbekende optie %s"_s, {arg}));
        // Moves the loop index, so the value is consumed and never examined as an option itself:
        // "/d /f" sets the data to "/f" and does not force. `arg` still refers to the option,
        // which the message names.
        auto next = [&] {
            if (++i == args.size())
                SyntaxError(command, Format(u"%s verwacht een waarde"_s, {arg}));
            return args[i];
        };
        // A repeated option replaces the earlier one, and of /v and /ve the last one wins. /s
        // takes a value only for a command that also allows /d; for query it is a plain switch.
        if (option == u"v")
            o.valueName = next();
        else if (option == u"ve")
            o.valueName = String();
        else if (option == u"va")
            o.allValues = true;
        else if (option == u"t")
            o.type = next().toUpper();
        else if (option == u"d")
            o.data = next();
        else if (option == u"f")
            o.force = true;
        else if (option == u"y")
            o.overwriteFile = true;
        else if (option == u"s" && allowed.contains(u"d"_s)) // add: the list separator
            o.separator = next();
        else if (option == u"s")
            o.recursive = true;
    }
    if (o.positional.size() != positional)
        SyntaxError(command, u"verkeerd aantal argumenten"_s);
    return o;
}

RegKeyName KeyArgument(const String& text) {
    const auto key = ParseRegKeyName(text);
    if (!key)
        throw ECommandError(Format(u"Ongeldige sleutelnaam '%s'."_s, {text}));
    return *key;
}

// A type without a name is shown by its number in hex, 20 as REG_0x14. TypeNumber does not take
// that form back.
String TypeName(quint32 type) {
    for (const auto& [number, name] : kTypeNames)
        if (number == type)
            return name;
    return u"REG_0x"_s + String::number(type, 16);
}

// The comparison is exact; lower case works on the command line because ParseOptions turns the
// type into upper case.
std::optional<quint32> TypeNumber(const String& name) {
    for (const auto& [number, typeName] : kTypeNames)
        if (typeName == name)
            return number;
    return std::nullopt;
}

// Numbers are decoded only when the data has the full size, since reading 4 or 8 bytes from
// shorter data would run past its end. A DWORD of 258 gives 0x102; one with 3 bytes falls through
// to the hex dump at the end, as do all other types.
String DataText(const TRegValue& v) {
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
        return v.AsString();
    if (v.type == REG_DWORD && v.data.size() == 4)
        return u"0x"_s + String::number(qFromLittleEndian<quint32>(v.data.constData()), 16);
    if (v.type == REG_QWORD && v.data.size() == 8)
        return u"0x"_s + String::number(qFromLittleEndian<quint64>(v.data.constData()), 16);
    if (v.type == REG_MULTI_SZ)
        return v.AsMultiString().join(u"\\0"_s);
    return String::fromLatin1(v.data.toHex().toUpper());
}

void PrintValue(QTextStream& out, const String& name, const TRegValue& v) {
    out << "    " << (name.isEmpty() ? u"(Standaard)"_s : name) << "    " << TypeName(v.type)
        << "    " << DataText(v) << "\n";
}

// Opens `key` for reading, or reports that it does not exist.
void OpenExisting(TRegistry& reg, const RegKeyName& key) {
    // The root has to be set before the open, as the path is relative to it. For a root key the
    // path is empty and a lone backslash is opened.
    reg.setRootKey(key.root);
    if (!reg.OpenKeyReadOnly(u'\\' + key.path))
        throw ECommandError(kNotFound);
}

RegKeyName SubKey(const RegKeyName& key, const String& name) {
    // Directly under a root there is no parent path, and joining anyway would give a path that
    // starts with a backslash.
    return {key.root, key.path.isEmpty() ? name : key.path + u'\\' + name};
}

// Prints the values of a key and then its subkeys, as bare names or, when recursive, each with its
// own listing. Every level keeps its key open until its subkeys are done. A subkey that vanishes
// after it was listed makes OpenExisting throw, which ends the whole query.
void QueryKey(QTextStream& out, const RegKeyName& key, bool recursive) {
    TRegistry reg(KEY_READ);
    OpenExisting(reg, key);
    out << "\n" << FullRegKeyName(key) << "\n";
    TStringList names;
    reg.GetValueNames(names);
    for (const String& name : names.lines())
        if (const auto v = reg.ReadValue(name))
            PrintValue(out, name, *v);
    reg.GetKeyNames(names);
    // In a recursive listing each subkey starts with a blank line of its own.
    if (!recursive && names.Count() > 0)
        out << "\n";
    for (const String& name : names.lines()) {
        if (recursive)
            QueryKey(out, SubKey(key, name), true);
        else
            out << FullRegKeyName(SubKey(key, name)) << "\n";
    }
}

void Query(const QStringList& args, QTextStream& out) {
    const Options o = ParseOptions(args, {u"v"_s, u"ve"_s, u"s"_s}, 1);
    const RegKeyName key = KeyArgument(o.positional[0]);
    if (!o.valueName) {
        QueryKey(out, key, o.recursive);
        return;
    }
    TRegistry reg(KEY_READ);
    OpenExisting(reg, key);
    // Read before the heading is printed, so a missing value gives only the error.
    const auto v = reg.ReadValue(*o.valueName);
    if (!v)
        throw ECommandError(kNotFound);
    out << "\n" << FullRegKeyName(key) << "\n";
    PrintValue(out, *o.valueName, *v);
    out << "\n";
}

// Reads decimal or 0x-prefixed hex up to `max`. Empty text counts as 0, which makes /d optional
// for numbers. The base is passed explicitly, so "010" is 10 and not octal. Text that does not
// match the form leaves `ok` false, and so does a number too large for 64 bits; 4294967296 for a
// REG_DWORD is stopped by `max`.
quint64 Number(const String& text, quint64 max, const String& type) {
    static const QRegularExpression form(u"^(0[xX][0-9a-fA-F]+|[0-9]+)$"_s);
    bool ok = text.isEmpty();
    quint64 n = 0;
    if (form.match(text).hasMatch())
        n = text.startsWith(u"0x"_s, Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                          : text.toULongLong(&ok, 10);
    if (!ok || n > max)
        throw ECommandError(Format(u"Ongeldige waarde '%s' voor %s."_s, {text, type}));
    return n;
}

TRegValue MakeValue(const Options& o) {
    const auto type = TypeNumber(o.type);
    if (!type)
        throw ECommandError(Format(u"Onbekend type %s."_s, {o.type}));
    switch (*type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return TRegValue::FromString(o.data, *type);
    case REG_MULTI_SZ: {
        // Splitting an empty text would give one empty line, which the next check refuses; the
        // empty list is what lets an empty REG_MULTI_SZ be written.
        const QStringList lines = o.data.isEmpty() ? QStringList() : o.data.split(o.separator);
        // An empty string marks the end of a REG_MULTI_SZ, so one inside would cut the list short.
        // With the default separator both "a\0\0b" and "a\0" are refused.
        if (lines.contains(String()))
            throw ECommandError(u"Een REG_MULTI_SZ kan geen lege tekst bevatten."_s);
        return TRegValue::FromMultiString(lines);
    }
    case REG_DWORD:
        return TRegValue::FromDword(quint32(Number(o.data, 0xFFFFFFFFu, o.type)));
    case REG_QWORD:
        return TRegValue::FromQword(Number(o.data, ~quint64(0), o.type));
    case REG_BINARY:
    case REG_NONE: {
        // fromHex skips characters it does not know, so bad input has to be caught here. Digits
        // must come in pairs: "0AFF" gives two bytes, "0AF" is an error and empty text gives no
        // bytes.
        static const QRegularExpression hex(u"^([0-9a-fA-F]{2})*$"_s);
        if (!hex.match(o.data).hasMatch())
            throw ECommandError(Format(u"Ongeldige hexadecimale gegevens '%s'."_s, {o.data}));
        return TRegValue::FromBinary(QByteArray::fromHex(o.data.toLatin1()), *type);
    }
    default:
        throw ECommandError(Format(u"Type %s wordt niet ondersteund."_s, {o.type}));
    }
}

void Add(const QStringList& args) {
    const Options o = ParseOptions(args, {u"v"_s, u"ve"_s, u"t"_s, u"s"_s, u"d"_s, u"f"_s}, 1);
    const RegKeyName key = KeyArgument(o.positional[0]);
    TRegistryBatch batch;
    // Queued even when no value is named, so a bare add creates just the key.
    batch.CreateKey(key.root, key.path);
    if (o.valueName) {
        const TRegValue value = MakeValue(o);
        TRegistry reg(KEY_READ);
        reg.setRootKey(key.root);
        // The order matters: /f skips the lookup, and ValueExists is asked only once the key is
        // open. A key that does not exist yet cannot hold the value, so the add goes ahead.
        if (!o.force && reg.OpenKeyReadOnly(u'\\' + key.path) && reg.ValueExists(*o.valueName))
            throw ECommandError(
                u"De waarde bestaat al; gebruik /f om haar zonder vragen te overschrijven."_s);
        batch.WriteValue(key.root, key.path, *o.valueName, value);
    }
    batch.Apply();
}

void Delete(const QStringList& args) {
    const Options o = ParseOptions(args, {u"v"_s, u"ve"_s, u"va"_s, u"f"_s}, 1);
    const RegKeyName key = KeyArgument(o.positional[0]);
    // There is no prompt to confirm with, so /f is required for values as well as keys.
    if (!o.force)
        throw ECommandError(u"Gebruik /f om zonder vragen te verwijderen."_s);
    TRegistry reg(KEY_READ);
    // Makes a missing key an error here, before anything is queued.
    OpenExisting(reg, key);
    TRegistryBatch batch;
    if (o.valueName) {
        if (!reg.ValueExists(*o.valueName))
            throw ECommandError(kNotFound);
        batch.DeleteValue(key.root, key.path, *o.valueName);
    } else if (o.allValues) {
        TStringList names;
        reg.GetValueNames(names);
        for (const String& name : names.lines())
            batch.DeleteValue(key.root, key.path, name);
    } else {
        // Guards only the removal of a whole key; values directly in a root key can still be
        // deleted by the branches above.
        if (key.path.isEmpty())
            throw ECommandError(u"Een hoofdsleutel kan niet worden verwijderd."_s);
        batch.DeleteKey(key.root, key.path);
    }
    batch.Apply();
}

void Import(const QStringList& args) {
    const Options o = ParseOptions(args, {}, 1);
    const String fileName = o.positional[0];
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ECommandError(Format(u"Kan het bestand %s niet lezen."_s, {fileName}));
    std::vector<RegFileItem> items;
    try {
        // The whole file is parsed before the first change is queued, so an error on its last line
        // still leaves the registry as it was.
        items = ParseRegFile(file.readAll());
    } catch (const ERegFileError& e) {
        throw ECommandError(fileName + u", "_s + e.Message() + u". Er is niets geïmporteerd."_s);
    }
    TRegistryBatch batch;
    // Queued in file order, which matters when a file deletes a key and then fills it again.
    for (const RegFileItem& item : items) {
        switch (item.kind) {
        case RegFileItem::Key:
            batch.CreateKey(item.key.root, item.key.path);
            break;
        case RegFileItem::DeleteKey:
            batch.DeleteKey(item.key.root, item.key.path);
            break;
        case RegFileItem::Value:
            batch.WriteValue(item.key.root, item.key.path, item.name, item.value);
            break;
        case RegFileItem::DeleteValue:
            batch.DeleteValue(item.key.root, item.key.path, item.name);
            break;
        }
    }
    // The message says that nothing was imported, which holds only as long as Apply makes either
    // all of its changes or none.
    try {
        batch.Apply();
    } catch (const ERegistryException& e) {
        throw ECommandError(e.Message() + u". Er is niets geïmporteerd."_s);
    }
}

// `key` and its subkeys in order. The read-only views are left out, with a note on `err`:
// an import could not write them back.
void Collect(const RegKeyName& key, std::vector<RegFileKey>& keys, QTextStream& err) {
    // Tested before the key is opened, and again at each level, so a view below the exported key
    // is left out with everything under it.
    if (IsInReadOnlyView(key.root, key.path)) {
        err << Format(u"Overgeslagen: %s is een alleen-lezen weergave.\n"_s, {FullRegKeyName(key)});
        return;
    }
    TRegistry reg(KEY_READ);
    OpenExisting(reg, key);
    RegFileKey entry{key, {}};
    TStringList names;
    reg.GetValueNames(names);
    for (const String& name : names.lines())
        if (const auto v = reg.ReadValue(name))
            entry.values.emplace_back(name, *v);
    // The key goes in before its subkeys, so parents precede children in the file. `entry` is
    // moved from and must not be used after this.
    keys.push_back(std::move(entry));
    reg.GetKeyNames(names);
    for (const String& name : names.lines())
        Collect(SubKey(key, name), keys, err);
}

void Export(const QStringList& args, QTextStream& err) {
    const Options o = ParseOptions(args, {u"y"_s}, 2);
    const RegKeyName key = KeyArgument(o.positional[0]);
    const String fileName = o.positional[1];
    // Collect would only skip this key with a note and leave nothing to export, so naming a view
    // directly is an error.
    if (IsInReadOnlyView(key.root, key.path))
        throw ECommandError(
            Format(u"%s is een alleen-lezen weergave; die wordt niet geëxporteerd."_s,
                   {FullRegKeyName(key)}));
    std::vector<RegFileKey> keys;
    // Reading comes first: a key that cannot be opened throws before the file is touched.
    Collect(key, keys, err);
    if (QFileInfo::exists(fileName) && !o.overwriteFile)
        throw ECommandError(Format(
            u"Het bestand %s bestaat al; gebruik /y om het te overschrijven."_s, {fileName}));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // keeps the old file.
    QSaveFile file(fileName);
    const QByteArray bytes = FormatRegFile(keys);
    // The steps run left to right and stop at the first failure, so a short write is never
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ECommandError(Format(u"Kan het bestand %s niet schrijven."_s, {fileName}));
}

} // namespace

// Returns the exit code: 0 for success and for requested help, 1 for an empty command line or a
// failure. Usage goes to err when the arguments are missing and to out when it was asked for.
int RunRegCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << RegUsage();
        return 1;
    }
    // "kolva-reg /?" gives the whole usage, "kolva-reg add /?" that of add, wherever /? stands.
    if (std::any_of(args.begin(), args.end(), IsHelpRequest)) {
        // When the first argument is itself the help request there is no command to name, and an
        // empty string selects the general text.
        out << RegUsage(IsHelpRequest(args[0]) ? String() : args[0]);
        return 0;
    }
    const String command = args[0].toLower();
    try {
        // Query stands apart because its listing is the answer and gets no completion line. The
        // others reach that line only if nothing was thrown, and SyntaxError does not return for
        // an unknown command.
        if (command == u"query") {
            Query(args, out);
        } else {
            if (command == u"add")
                Add(args);
            else if (command == u"delete")
                Delete(args);
            else if (command == u"import")
                Import(args);
            else if (command == u"export")
                Export(args, err);
            else
                SyntaxError({}, Format(u"onbekende opdracht %s"_s, {args[0]}));
            out << kDone << "\n";
        }
        out.flush();
        return 0;
    } catch (const Exception& e) {
        // Flushed before the error is written, so that what a recursive query printed before
        // failing appears ahead of the message when both streams share a terminal.
        out.flush();
        err << "FOUT: " << e.Message() << "\n";
        err.flush();
        return 1;
    }
}
