/*
 * Runs the loader from the command line to the exit status. Arguments that ask for information or
 * for the windowless component update are answered first and return without an application object.
 * The normal path selects a display platform, constructs QApplication, writes the start entry,
 * builds the window and enters the message loop. Constructing the window merely posts the message
 * that starts the sequence, so the work begins inside Run, after prepare has had its turn. The
 * window's exit code becomes the result.
 */
#include "loader/Program.h"

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "loader/ComponentUpdate.h"
#include "loader/StartEntry.h"
#include "loader/fMain.h"
#include "platform/gui/Application.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#ifdef KOLVA_BENCH_HOOKS
#include "FirstPaintMarker.h"
#endif
#include <QTextStream>
#include <cstring>

namespace {

const char kHelp[] = "Gebruik: Kolva.exe [/noconnectiontest] [/noupdate] [/NOADMIN]\n"
                     "\n"
                     "Toont het startvenster, werkt de component bij en start KolvaCore.exe.\n"
                     "\n"
                     "Schakelaars (overal op de opdrachtregel, hoofdletters maken niet uit):\n"
                     "  /noconnectiontest  de internetverbinding niet testen\n"
                     "  /noupdate          de component niet bijwerken\n"
                     "  /NOADMIN           aanvaard; de component start altijd met de\n"
                     "                     rechten van de gebruiker\n"
                     "\n"
                     "Markeerbestanden:\n"
                     "  noconnectiontest.ini  in de werkmap: als /noconnectiontest\n"
                     "  NoUpdate.txt          in de programmamap: als /noupdate\n"
                     "  NoVantuUpdate.txt     in de programmamap: de component niet downloaden\n"
                     "\n"
                     "Logboek: Kolva.log in de programmamap; is die niet beschrijfbaar, dan in\n"
                     "${XDG_STATE_HOME:-~/.local/state}/kolva/.\n"
                     "\n"
                     "  --component-update  alleen de component bijwerken, zonder venster (zo\n"
                     "                      doet de systeemdienst kolva-update het, als root)\n"
                     "  --help, /?          deze hulp\n"
                     "  --version           de versie\n";

// --help, /? and --version are answered before anything else: no window, no log, no start.
bool AnswerInformationRequest(int argc, char** argv) {
    // Arguments are read from left to right and the first match decides: "--version --help" prints
    // the version alone. The comparison is exact, so "--HELP" is not recognised here.
    for (int i = 1; i < argc; ++i) {
        QTextStream out(stdout);
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "/?") == 0) {
            out << kHelp;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "Kolva.exe " << TUtility::GetFileInfo(TUtility::AppPath(), viFileVersion)
                << "\n";
            return true;
        }
    }
    return false;
}

} // namespace

int RunLoader(int argc, char** argv, const std::function<void(TfrmMain&)>& prepare) {
    if (AnswerInformationRequest(argc, argv))
        return 0;
    // This scan precedes SelectPlatform and QApplication because the update has to work without a
    // display, for instance from a system service. The switch may stand anywhere among the
    // arguments.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kComponentUpdateSwitch) == 0)
            return RunComponentUpdate(argc, argv);
    // Qt loads its platform plugin while QApplication is being constructed, so the choice has to
    // be made before that line.
    const gui::TPlatformChoice platform = gui::SelectPlatform();
    QApplication app(argc, argv);
#ifdef KOLVA_BENCH_HOOKS
    FirstPaintMarker::InstallFromEnvironment();
#endif
    LogStart(platform.noDisplay ? QStringLiteral("zonder beeldscherm (DISPLAY en WAYLAND_DISPLAY "
                                                 "zijn niet gezet): de loader werkt zonder venster")
                                : String());
    // Logged after LogStart, which keeps the start entry the first one of this run.
    if (platform.displayUnreachable)
        TDebug::log(QStringLiteral("Beeldscherm %s reageert niet; de loader werkt zonder venster"),
                    {String::fromLocal8Bit(platform.display)}, String());
    Application->setMainFormOnTaskBar(false);
    TfrmMain frmMain;
    Application->setMainForm(&frmMain);
    if (prepare)
        prepare(frmMain);
    Application->Run();
    // frmMain lives on this stack frame and is destroyed on return; clearing the pointer keeps
    // Application from holding a dead form.
    Application->setMainForm(nullptr);
    return int(frmMain.ExitCode());
}
