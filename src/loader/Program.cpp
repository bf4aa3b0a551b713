#include "loader/Program.h"

#include "loader/fMain.h"
#include "platform/gui/Application.h"

#include <QApplication>

int RunLoader(int argc, char** argv, const std::function<void(TfrmMain&)>& prepare) {
    gui::SelectPlatform();
    QApplication app(argc, argv);
    Application->setMainFormOnTaskBar(false);
    TfrmMain frmMain;
    Application->setMainForm(&frmMain);
    if (prepare)
        prepare(frmMain);
    Application->Run();
    Application->setMainForm(nullptr);
    return 0;
}
