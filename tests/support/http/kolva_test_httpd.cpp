// A loopback update server to try the programs by hand:
//   kolva_test_httpd [--port N] [--answer ok|404|500|silent|close|early|drip|endless] [--root DIR]
//                    [--post PATH COMMAND]
// Every path gets the chosen answer (default ok); with --root each file below DIR is served at
// its relative path ("/software/versie.txt") with status 200, and other paths get the answer.
// With --post a request to PATH has its body written to a temporary file and is answered with
// what COMMAND, run with that file's name as its one argument, writes to its standard output
// (status 500 when it fails): a time-stamping authority made of "openssl ts -reply", say.
// Prints the base address on one line and serves until SIGINT or SIGTERM.

#include "support/http/LoopbackHttpServer.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>

using kolva::test::HttpAnswer;
using Mode = HttpAnswer::Mode;

namespace {

bool ParseAnswer(const QByteArray& name, HttpAnswer& answer) {
    if (name == "ok")
        answer = HttpAnswer::Status(200, "OK", "1\r\n");
    else if (name == "404")
        answer = HttpAnswer::Status(404, "Not Found");
    else if (name == "500")
        answer = HttpAnswer::Status(500, "Internal Server Error");
    else if (name == "silent")
        answer = HttpAnswer::Make(Mode::Silent);
    else if (name == "close")
        answer = HttpAnswer::Make(Mode::CloseWithoutAnswer);
    else if (name == "early")
        answer = HttpAnswer::Make(Mode::CloseEarly);
    else if (name == "drip")
        answer = HttpAnswer::Make(Mode::Drip);
    else if (name == "endless")
        answer = HttpAnswer::Make(Mode::Endless);
    else
        return false;
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: kolva_test_httpd [--port N] "
                         "[--answer ok|404|500|silent|close|early|drip|endless] [--root DIR] "
                         "[--post PATH COMMAND]\n");
    return 2;
}

// The answer of `command` to a request's body, which it finds in the file named by its argument.
HttpAnswer RunCommand(const QString& command, const QByteArray& body) {
    QTemporaryFile request;
    if (!request.open() || request.write(body) != body.size() || !request.flush())
        return HttpAnswer::Status(500, "Internal Server Error");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command, {request.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return HttpAnswer::Status(500, "Internal Server Error");
    return HttpAnswer::Status(200, "OK", process.readAllStandardOutput());
}

} // namespace

int main(int argc, char** argv) {
    HttpAnswer answer = HttpAnswer::Status(200, "OK", "1\r\n");
    quint16 port = 0;
    QString root;
    QByteArray postPath;
    QString postCommand;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const QByteArray value = argv[++i];
        bool ok = true;
        if (arg == "--post" && i + 1 < argc) {
            postPath = value;
            postCommand = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--port") {
            port = value.toUShort(&ok);
        } else if (arg == "--answer") {
            ok = ParseAnswer(value, answer);
        } else if (arg == "--root") {
            root = QString::fromLocal8Bit(value);
        } else {
            ok = false;
        }
        if (!ok)
            return Usage();
    }

    // Wait for the stop signal synchronously; the server's threads inherit the blocked mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    kolva::test::LoopbackHttpServer server(answer, port);
    if (server.port() == 0)
        return 1;
    if (!root.isEmpty()) {
        const QDir base(root);
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                server.setAnswerFor('/' + base.relativeFilePath(file.fileName()).toUtf8(),
                                    HttpAnswer::Status(200, "OK", file.readAll()));
        }
    }
    if (!postPath.isEmpty())
        server.setResponderFor(postPath, [&postCommand](const QByteArray&, const QByteArray& body) {
            return RunCommand(postCommand, body);
        });
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
