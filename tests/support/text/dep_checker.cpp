// Runs the DEP check that may halt the program: dep_checker <log folder>. Prints "went on" and
// exits with 3 when the check returns.

#include "foundation/Debug.h"
#include "foundation/u_Utility.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    gui::SelectPlatform();
    QApplication app(argc, argv);
    TDebug::setLogFolder(QString::fromLocal8Bit(argv[1]));
    TUtility::CheckDEP(true);
    std::printf("went on\n");
    return 3;
}
