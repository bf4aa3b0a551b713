// Runs one component check the way the loader does, for an installation in the folder given as
// the first argument; the further arguments are the loader's switches (e.g. /NOADMIN). Prints
// the outcome code; the log goes to that folder as vantu-check.log.

#include "foundation/Debug.h"
#include "updater/u_VantuChecker.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TDebug::setLogFolder(folder);
    VantuTesterT tester;
    tester.setProgramFolder(folder);
    std::printf("%d\n", tester.CheckVantuVersion(true));
    return 0;
}
