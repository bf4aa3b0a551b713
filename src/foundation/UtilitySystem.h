#pragma once
// Special folders, who and where the program runs, the user's idle time and the DEP probe.
//
// GetSystemPath reads the registry as Windows programs do; on this system the folders come from:
//
// clang-format off
// | TSystemPath  | registry value (key)       | folder here                                    |
// |--------------|----------------------------|------------------------------------------------|
// | Desktop      | Desktop (user)             | XDG_DESKTOP_DIR, else ~/Desktop                |
// | StartMenu    | Start Menu (user)          | $XDG_DATA_HOME/applications                    |
// | Programs     | Programs (user)            | $XDG_DATA_HOME/applications                    |
// | Startup      | Startup (user)             | $XDG_CONFIG_HOME/autostart                     |
// | Personal     | Personal (user)            | XDG_DOCUMENTS_DIR, else ~                      |
// | AppData      | AppData (user)             | $XDG_CONFIG_HOME (~/.config)                   |
// | Fonts        | Fonts (user)               | $XDG_DATA_HOME/fonts                           |
// | Templates    | Templates (user)           | XDG_TEMPLATES_DIR, else ~                      |
// | LocADat      | Local AppData (user)       | $XDG_DATA_HOME (~/.local/share)                |
// | Cache        | Cache (user)               | $XDG_CACHE_HOME (~/.cache)                     |
// | SendTo       | SendTo (user)              | $XDG_DATA_HOME/kolva/SendTo                    |
// | Recent       | Recent (user)              | $XDG_DATA_HOME/kolva/Recent                    |
// | Favorites    | Favorites (user)           | $XDG_DATA_HOME/kolva/Favorites                 |
// | Cookies      | Cookies (user)             | $XDG_DATA_HOME/kolva/Cookies                   |
// | History      | History (user)             | $XDG_DATA_HOME/kolva/History                   |
// | NetHood      | NetHood (user)             | $XDG_DATA_HOME/kolva/NetHood                   |
// | PrintHood    | PrintHood (user)           | $XDG_DATA_HOME/kolva/PrintHood                 |
// | WindRoot     | -                          | /usr                                           |
// | WindSys      | -                          | /usr/bin                                       |
// | TempPath     | -                          | $TMPDIR, else /tmp                             |
// | RootDir      | -                          | / (the root of the system folder)              |
// | ProgFiles    | ProgramFilesDir (machine)  | hive value, else /opt                          |
// | ComFiles     | CommonFilesDir (machine)   | hive value, else /usr/share                    |
// | ConfigPath   | ConfigPath (machine)       | hive value, else /etc                          |
// | DevicePath   | DevicePath (machine)       | hive value, else /usr/lib/modules              |
// | MediaPath    | MediaPath (machine)        | hive value, else /usr/share/sounds             |
// | WallPaper    | WallPaperDir (machine)     | hive value, else /usr/share/backgrounds        |
// | DesktopAll   | Common Desktop (common)    | hive value, else /etc/skel/Desktop             |
// | StartMenuAll | Common Start Menu (common) | hive value, else /usr/share/applications       |
// | ProgramsAll  | Common Programs (common)   | hive value, else /usr/share/applications       |
// | StartupAll   | Common Startup (common)    | hive value, else /etc/xdg/autostart            |
// | FavoritesAll | Common Favorites (common)  | hive value, else /usr/local/share/kolva/Favorites |
// clang-format on
//
// user: HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders, a
// read-only view of the XDG folders (see Registry.h); ~ is $HOME. machine and common:
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion and its Explorer\Shell Folders in
// the machine hive, where an administrator may set them (kolva-reg); a value absent there reads
// as the folder in the last column.

#include "platform/rtl/String.h"

class QObject;

enum class TSystemPath {
    Desktop,
    StartMenu,
    DesktopAll,
    StartMenuAll,
    Programs,
    Startup,
    Personal,
    AppData,
    Fonts,
    SendTo,
    Recent,
    Favorites,
    Cache,
    Cookies,
    History,
    NetHood,
    PrintHood,
    Templates,
    LocADat,
    WindRoot,
    WindSys,
    TempPath,
    RootDir,
    ProgFiles,
    ComFiles,
    ConfigPath,
    DevicePath,
    MediaPath,
    WallPaper,
    FavoritesAll,
    ProgramsAll,
    StartupAll
};

struct TUtilitySystem {
    // The folder of `systemPath` (table above), always ending in PathDelim. A value present but
    // empty in the registry gives a lone PathDelim. Never raises.
    static String GetSystemPath(TSystemPath systemPath);
    // The name of the user the program runs as (effective user id), ASCII letters in upper
    // case; empty when the system can't tell.
    static String GetCurrentUsername();
    // The host's NIS domain, else its DNS domain (the host name after its first label); empty
    // when it has neither.
    static String GetCurrentDomain();
    // The unit that declares the class of `sender`, as its Q_CLASSINFO("Unit", ...) records it,
    // followed by ".cpp"; "<unknown>.cpp" for a class that records none or no object.
    static String GetUnitName(const QObject* sender);
    // The unit of the first method the class of `sender` (or its nearest ancestor with methods
    // of its own) declares, followed by ".cpp"; "<unknown>" when there is none.
    static String GetMethodName(const QObject* sender);
    // The kind of that same method: "Procedure" (returns nothing), "Function", "Constructor";
    // "<unknown>" when there is none.
    static String GetMethodType(const QObject* sender);
    // Milliseconds since the user's last keyboard or mouse input: the X server's idle time
    // where an X display answers, else the time since the last input event this program's
    // application object saw (or since it was made).
    static quint32 UserIdleTime();
    // True when the processor refuses to run code from the stack (data execution prevention,
    // the NX bit). Probes by calling a return instruction placed on the stack and catching the
    // fault; the fault handler is in place only during the probe. Safe from any thread.
    static bool IsDEPEnabled();
    // When DEP is in force, logs "DEP is enabled on this machine!" with the location "AppInit";
    // with `mayShowAndHalt` then shows a warning box and ends the program (exit code 0) once
    // it is closed. Does nothing without DEP.
    static void CheckDEP(bool mayShowAndHalt);
};

namespace foundation::detail {
// The idle time from a 32-bit millisecond tick count and the tick of the last input, across
// one wrap of the counter.
quint32 IdleMilliseconds(quint32 tickCount, quint32 lastInput);
// The text of the DEP warning box for the program `appPath`.
String DepWarningText(const String& appPath);
} // namespace foundation::detail
