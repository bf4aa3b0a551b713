#include "loader/Program.h"

#include "foundation/Debug.h"
#include "loader/fMain.h"
#include "platform/gui/Application.h"
#include "platform/rtl/Format.h"

#include <QApplication>

int RunLoader(int argc, char** argv, const std::function<void(TfrmMain&)>& prepare) {
    const gui::TPlatformChoice platform = gui::SelectPlatform();
    QApplication app(argc, argv);
    if (platform.displayUnreachable)
        TDebug::log(QStringLiteral("Beeldscherm %s reageert niet; de loader werkt zonder venster"),
                    {String::fromLocal8Bit(platform.display)}, String());
    Application->setMainFormOnTaskBar(false);
    TfrmMain frmMain;
    Application->setMainForm(&frmMain);
    if (prepare)
        prepare(frmMain);
    Application->Run();
    Application->setMainForm(nullptr);
    return int(frmMain.ExitCode());
}
