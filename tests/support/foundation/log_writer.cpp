// Writes entries to the debug log from a process of its own, for the concurrency tests:
// log_writer <writer number> <entries>; the log folder comes from KOLVA_LOG_FOLDER.

#include "foundation/Debug.h"

#include <QString>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    TDebug::setLogFolder(QString::fromLocal8Bit(qgetenv("KOLVA_LOG_FOLDER")));
    const int writer = std::atoi(argv[1]);
    const int entries = std::atoi(argv[2]);
    for (int i = 0; i < entries; ++i)
        TDebug::log(QStringLiteral("writer %d entry %d %s"), {writer, i, QString(200, u'x')},
                    QStringLiteral("log_writer"));
    return 0;
}
