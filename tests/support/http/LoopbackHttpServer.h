#pragma once
// A real HTTP server on 127.0.0.1 for tests, running on its own threads so that it answers while
// the test's thread is blocked inside a request. Each test chooses how it answers.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kolva::test {

// How the server treats every connection it accepts. The request head is always read first, so
// a close is an orderly one (no reset for unread bytes).
struct HttpAnswer {
    enum class Mode {
        Reply,              // status line, headers and (except for HEAD) the body
        Silent,             // keeps the connection open and sends nothing until the server stops
        CloseWithoutAnswer, // closes the connection without sending a byte
        CloseEarly,         // announces the whole body, sends half of it and closes
        Drip,               // the full reply, one byte per dripIntervalMs
        Endless,            // status and headers without a length, then body until the client goes
        StallHalfway,       // announces the whole body, sends half of it and then nothing more
    };

    Mode mode = Mode::Reply;
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    qint64 contentLength = -1; // announced length; -1 announces body.size()
    QByteArray headers;        // further header lines, each ending in "\r\n"
    int dripIntervalMs = 50;

    static HttpAnswer Status(int status, QByteArray reason, QByteArray body = {});
    static HttpAnswer Make(Mode mode);
};

class LoopbackHttpServer {
public:
    // Listens on 127.0.0.1, on an ephemeral port unless one is given; fails the test (and
    // leaves port() 0) when it cannot.
    explicit LoopbackHttpServer(HttpAnswer answer = {}, quint16 port = 0);
    // Closes the listening socket and every open connection, then joins all threads.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // The answer for every path that has none of its own.
    void setAnswer(const HttpAnswer& answer);
    // The answer for requests of `path` (e.g. "/software/vantu/vantu2011.exe", no query).
    void setAnswerFor(const QByteArray& path, const HttpAnswer& answer);
    // Answers the requests of `path` with what `respond` makes of the request's head and body
    // (read to its Content-Length), called on the connection's thread.
    using Responder = std::function<HttpAnswer(const QByteArray& head, const QByteArray& body)>;
    void setResponderFor(const QByteArray& path, Responder respond);
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    QString url(const QString& path) const { return baseUrl() + path; }

    // The request lines received so far, e.g. "HEAD /software/versie.txt".
    QList<QByteArray> requests() const;
    // Blocks until `count` requests have arrived or `timeoutMs` passed; true when they arrived.
    bool waitForRequests(int count, int timeoutMs = 10000) const;

    // Closes every open connection now; the server keeps listening.
    void dropConnections();

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable requestArrived_;
    HttpAnswer answer_;
    QHash<QByteArray, HttpAnswer> answersByPath_;
    QHash<QByteArray, Responder> respondersByPath_;
    QList<QByteArray> requests_;
    QList<int> openFds_;
    std::list<std::thread> connections_;
    std::thread acceptor_;
};

// A socket listening on 127.0.0.1 at `port` (0: an ephemeral one), with the port it got in
// `boundPort`; -1, errno saying why, when it cannot listen.
int ListenOnLoopback(quint16 port, quint16& boundPort);
// A loopback port on which nothing listens: a connection to it is refused.
quint16 UnusedLoopbackPort();

} // namespace kolva::test
