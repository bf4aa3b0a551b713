#include "foundation/UtilitySystem.h"

#include "platform/os/HostIdentity.h"
#include "platform/os/UserIdentity.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/FileName.h"

#include <QDir>
#include <QMetaClassInfo>
#include <QMetaObject>
#include <QObject>

using namespace Qt::StringLiterals;

namespace {

const String kUserFolders =
    u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s;
const String kMachineSettings = u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"_s;
const String kCommonFolders =
    u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"_s;

// Decides which step of Lookup supplies the folder: User, Machine and Common each stand for one
// registry key, System for a folder found without the registry.
enum class Source { User, System, Machine, Common };

// The pointers refer to string literals, so a Where may be copied and kept freely. A null value
// occurs only for TempPath and sends SystemFolder to the environment; a null fallback marks a
// source without a default folder.
struct Where {
    Source source;
    const char16_t* value;    // the registry value, or the folder itself for System
    const char16_t* fallback; // a machine value's folder while the machine hive has none
};

// The switch has no default, so a compiler that checks enum switches can point out a new
// TSystemPath without a case here.
Where WhereOf(TSystemPath path) {
    switch (path) {
    case TSystemPath::Desktop:
        return {Source::User, u"Desktop", nullptr};
    case TSystemPath::StartMenu:
        return {Source::User, u"Start Menu", nullptr};
    case TSystemPath::Programs:
        return {Source::User, u"Programs", nullptr};
    case TSystemPath::Startup:
        return {Source::User, u"Startup", nullptr};
    case TSystemPath::Personal:
        return {Source::User, u"Personal", nullptr};
    case TSystemPath::AppData:
        return {Source::User, u"AppData", nullptr};
    case TSystemPath::Fonts:
        return {Source::User, u"Fonts", nullptr};
    case TSystemPath::SendTo:
        return {Source::User, u"SendTo", nullptr};
    case TSystemPath::Recent:
        return {Source::User, u"Recent", nullptr};
    case TSystemPath::Favorites:
        return {Source::User, u"Favorites", nullptr};
    case TSystemPath::Cache:
        return {Source::User, u"Cache", nullptr};
    case TSystemPath::Cookies:
        return {Source::User, u"Cookies", nullptr};
    case TSystemPath::History:
        return {Source::User, u"History", nullptr};
    case TSystemPath::NetHood:
        return {Source::User, u"NetHood", nullptr};
    case TSystemPath::PrintHood:
        return {Source::User, u"PrintHood", nullptr};
    case TSystemPath::Templates:
        return {Source::User, u"Templates", nullptr};
    case TSystemPath::LocADat:
        return {Source::User, u"Local AppData", nullptr};
    case TSystemPath::WindRoot:
        return {Source::System, u"/usr", nullptr};
    case TSystemPath::WindSys:
        return {Source::System, u"/usr/bin", nullptr};
    case TSystemPath::TempPath:
        return {Source::System, nullptr, nullptr};
    case TSystemPath::RootDir:
        return {Source::System, u"/", nullptr};
    case TSystemPath::ProgFiles:
        return {Source::Machine, u"ProgramFilesDir", u"/opt"};
    case TSystemPath::ComFiles:
        return {Source::Machine, u"CommonFilesDir", u"/usr/share"};
    case TSystemPath::ConfigPath:
        return {Source::Machine, u"ConfigPath", u"/etc"};
    case TSystemPath::DevicePath:
        return {Source::Machine, u"DevicePath", u"/usr/lib/modules"};
    case TSystemPath::MediaPath:
        return {Source::Machine, u"MediaPath", u"/usr/share/sounds"};
    case TSystemPath::WallPaper:
        return {Source::Machine, u"WallPaperDir", u"/usr/share/backgrounds"};
    case TSystemPath::DesktopAll:
        return {Source::Common, u"Common Desktop", u"/etc/skel/Desktop"};
    case TSystemPath::StartMenuAll:
        return {Source::Common, u"Common Start Menu", u"/usr/share/applications"};
    case TSystemPath::ProgramsAll:
        return {Source::Common, u"Common Programs", u"/usr/share/applications"};
    case TSystemPath::StartupAll:
        return {Source::Common, u"Common Startup", u"/etc/xdg/autostart"};
    case TSystemPath::FavoritesAll:
        return {Source::Common, u"Common Favorites", u"/usr/local/share/kolva/Favorites"};
    }
    // Reached only by a number cast to TSystemPath that matches no enumerator; the empty folder
    // becomes a lone delimiter in GetSystemPath.
    return {Source::System, u"", nullptr};
}

// The value of the open key as text; a machine value the hive lacks reads as its fallback.
String ReadFolder(const TRegistry& reg, const Where& where) {
    const String name = String::fromUtf16(where.value);
    // Tests for presence, not content: a machine value that exists but is empty is returned empty
    // and does not give way to the fallback.
    if (where.fallback && !reg.ValueExists(name))
        return String::fromUtf16(where.fallback);
    return reg.ReadString(name);
}

// As Windows names its temporary folder: from the environment, whether or not it exists.
String SystemFolder(const Where& where) {
    if (where.value)
        return String::fromUtf16(where.value);
    const String temp = qEnvironmentVariable("TMPDIR");
    // An unset and an empty TMPDIR both give /tmp. cleanPath drops doubled and trailing slashes,
    // so "/var//tmp/" becomes "/var/tmp", and GetSystemPath then adds a single slash.
    return temp.isEmpty() ? u"/tmp"_s : QDir::cleanPath(temp);
}

// One TRegistry object visits the three keys one after another, whatever the source. A value can
// be read only while its own key is open, so each ReadFolder must stay between the matching
// OpenKey and CloseKey, and the root changes only after the user key is closed.
String Lookup(TSystemPath path) {
    const Where where = WhereOf(path);
    String result;
    TRegistry reg(KEY_READ);
    reg.setRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kUserFolders, false);
    if (where.source == Source::User)
        result = ReadFolder(reg, where);
    else if (where.source == Source::System)
        result = SystemFolder(where);
    reg.CloseKey();
    reg.setRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kMachineSettings, false);
    if (where.source == Source::Machine)
        result = ReadFolder(reg, where);
    reg.CloseKey();
    reg.OpenKey(kCommonFolders, false);
    if (where.source == Source::Common)
        result = ReadFolder(reg, where);
    reg.CloseKey();
    return result;
}

// The first class, from `sender`'s own upward, that declares a method or constructor.
const QMetaObject* ClassWithMethods(const QObject* sender) {
    for (const QMetaObject* meta = sender ? sender->metaObject() : nullptr; meta;
         meta = meta->superClass())
        if (meta->methodCount() > meta->methodOffset() || meta->constructorCount() > 0)
            return meta;
    return nullptr;
}

// The unit the class itself records, not one it inherits; empty when it records none.
String UnitOf(const QMetaObject* meta) {
    if (!meta)
        return String();
    const int index = meta->indexOfClassInfo("Unit");
    // indexOfClassInfo searches the base classes too, and entries below classInfoOffset are
    // inherited. With an offset of 1, index 0 belongs to a base class. The -1 for no entry at all
    // falls under the same test.
    if (index < meta->classInfoOffset())
        return String();
    return String::fromUtf8(meta->classInfo(index).value());
}

const String kSourceExtension = u".cpp"_s;
const String kUnknown = u"<unknown>"_s;

} // namespace

String TUtilitySystem::GetSystemPath(TSystemPath systemPath) {
    String result;
    try {
        // If Lookup throws, the assignment never happens and result stays empty, so the caller
        // gets a lone delimiter, just as for an empty value.
        result = Lookup(systemPath);
    } catch (const std::exception&) {
        // A value of another type counts as no folder, like a missing one.
    }
    return rtl::IncludeTrailingPathDelimiter(result);
}

String TUtilitySystem::GetCurrentUsername() {
    return rtl::UpperCase(os::CurrentUserName());
}

String TUtilitySystem::GetCurrentDomain() {
    return os::DomainName();
}

String TUtilitySystem::GetUnitName(const QObject* sender) {
    // Looks at the sender's own class alone; unlike GetMethodName it does not climb to an
    // ancestor.
    const String unit = sender ? UnitOf(sender->metaObject()) : String();
    return (unit.isEmpty() ? kUnknown : unit) + kSourceExtension;
}

String TUtilitySystem::GetMethodName(const QObject* sender) {
    const String unit = UnitOf(ClassWithMethods(sender));
    // The extension belongs to the second branch only, so the unknown text comes back without
    // ".cpp", whereas GetUnitName adds it in both cases.
    return unit.isEmpty() ? kUnknown : unit + kSourceExtension;
}

String TUtilitySystem::GetMethodType(const QObject* sender) {
    const QMetaObject* meta = ClassWithMethods(sender);
    if (!meta)
        return kUnknown;
    // ClassWithMethods accepted this class, so without methods of its own it must have a
    // constructor known to the meta-object. A class with both is judged by its method.
    if (meta->methodCount() == meta->methodOffset())
        return u"Constructor"_s;
    // The first method the class adds itself sits at methodOffset. moc lists signals before slots,
    // so a class with signals is judged by its first signal.
    const QMetaMethod method = meta->method(meta->methodOffset());
    return method.returnMetaType().id() == QMetaType::Void ? u"Procedure"_s : u"Function"_s;
}
