#pragma once
// Kolva.exe --component-update: the component check of a machine-wide installation, run without
// a window by the system service (kolva-update.service, as root, on a timer), by cron or by an
// administrator. It makes the connectivity test, then the check of VantuTesterT for the program's
// own folder in the service's way: only a component it has just installed is started, and waited
// for with a bound. Every step goes to the debug log; one line on standard output (the journal,
// under systemd) says how it ended.

// The switch that selects it, matched as a whole argument.
inline constexpr char kComponentUpdateSwitch[] = "--component-update";

// How a run ended, as its exit status reports it.
enum class TUpdateExit {
    ueDone = 0,      // up to date, installed and run, or updates switched off by a marker file
    ueRefused = 1,   // the download failed or was refused: nothing was installed or run
    ueNoServer = 2,  // the update server could not be reached (test, size check or version file)
    ueCannotRun = 3, // the settings cannot be read now, this user cannot write the program's
                     // folder, another user could change it, or the run failed
};

// Runs the whole job and returns its exit status. Needs no display.
int RunComponentUpdate(int argc, char** argv);
