/*
 * Starts Xvfb, waits for its socket, and stops it on destruction.
 */
#include "support/XvfbDisplay.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace kolva::test {

XvfbDisplay::XvfbDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    // Test programs run side by side: each picks a number from its own process id.
    const int number = 40 + int(getpid() % 400);
    // Numbers run from 40 to 439: process 1234 gives 40 + 34, so ":74".
    display_ = ':' + QByteArray::number(number);
    server_.start(
        xvfb, {QString::fromLatin1(display_), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(30000))
        return;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + QString::number(number);
    // At most 300 waits of 100 ms, about 30 seconds, ending early if the server exits.
    for (int i = 0; i < 300 && !QFile::exists(socket) && server_.state() == QProcess::Running; ++i)
        QThread::msleep(100);
    available_ = QFile::exists(socket) && server_.state() == QProcess::Running;
}

XvfbDisplay::~XvfbDisplay() {
    if (server_.state() == QProcess::NotRunning)
        return;
    // Asks first, so Xvfb can remove its socket; kill follows only after 30 seconds.
    server_.terminate();
    if (!server_.waitForFinished(30000))
        server_.kill();
    server_.waitForFinished(30000);
}

} // namespace kolva::test
