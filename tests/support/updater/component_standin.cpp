// A stand-in for the companion component Vantu: records how it was started and what the loader
// left for it in the registry, one line per start, then ends (or waits, when asked).
//
// The record goes to $KOLVA_COMPONENT_RECORD, else to "vantu-runs.txt" beside the program:
//     <program file name>|<arguments joined by blanks>|State=<n>|Params=<text>
// With $KOLVA_COMPONENT_HOLD set to a file name, it keeps running until that file exists.

#include "updater/u_VantuPrep.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto settings = VantuSettings();
    const QString line = QStringLiteral("%1|%2|State=%3|Params=%4\n")
                             .arg(QFileInfo(app.applicationFilePath()).fileName(), args.join(u' '),
                                  QString::number(int(settings->StartFlag())), settings->Params());
    QString recordName = qEnvironmentVariable("KOLVA_COMPONENT_RECORD");
    if (recordName.isEmpty())
        recordName = app.applicationDirPath() + QStringLiteral("/vantu-runs.txt");
    QFile record(recordName);
    if (!record.open(QIODevice::Append) || record.write(line.toUtf8()) < 0)
        return 1;
    record.close();

    const QString hold = qEnvironmentVariable("KOLVA_COMPONENT_HOLD");
    for (int waited = 0; !hold.isEmpty() && !QFile::exists(hold) && waited < 120000; waited += 20)
        QThread::msleep(20);
    return 0;
}
