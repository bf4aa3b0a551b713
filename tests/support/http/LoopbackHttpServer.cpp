/*
 * An acceptor thread polls the listening socket together with a wake pipe and starts one thread
 * per accepted connection. That thread reads a single request, picks its answer, records the
 * request line, plays the answer's mode out on the socket and closes it. The configured answers,
 * the request log and the open descriptors are shared under mutex_; stopping_ is atomic, so the
 * loops read it without the lock. The destructor depends on its order: flag, wake byte, join of
 * the acceptor, shutdown of the open sockets, join of their threads, and only then the closing of
 * the descriptors.
 */
#include "support/http/LoopbackHttpServer.h"

#include "support/http/ServerTrouble.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kolva::test {
namespace {

sockaddr_in Loopback(quint16 port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// Waits until `fd` is readable or hung up; false after `timeoutMs` (negative: no limit).
bool WaitReadable(int fd, int timeoutMs) {
    // poll reports a hang-up or socket error without being asked for it, so both count as readable
    // and the caller's recv finds out which it was.
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n > 0;
        // An interrupted wait starts again with the full timeout; any other error returns true, so
        // that the caller does not go on waiting.
        if (errno != EINTR)
            return true;
    }
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a departed client into an error return; otherwise SIGPIPE could end
        // the whole test program. A send may take only part of the data, hence the loop.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Holds the connection, sending nothing, until the client leaves or the server drops it.
void HoldUntilClosed(int fd) {
    while (WaitReadable(fd, -1)) {
        char buffer[512];
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            break;
    }
}

// Reads up to the blank line that ends a request head; empty when the peer went away first.
QByteArray ReadRequestHead(int fd) {
    QByteArray head;
    char buffer[4096];
    // The result can run past the blank line, since a read may bring the first body bytes along;
    // serve() splits them off.
    while (!head.contains("\r\n\r\n")) {
        if (!WaitReadable(fd, -1))
            return {};
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        head.append(buffer, n);
    }
    return head;
}

// The body announced by the Content-Length of `head`, of which `body` holds the first bytes;
// what arrived when the peer went away first.
QByteArray ReadRequestBody(int fd, const QByteArray& head, QByteArray body) {
    qint64 length = 0;
    // Splitting at the line feed leaves a carriage return, which trimmed() removes:
    // "Content-Length: 12\r" gives 12. Without the header, or with a value that is no number, the
    // length is 0 and nothing more is read.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    char buffer[4096];
    while (body.size() < length && WaitReadable(fd, -1)) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        body.append(buffer, n);
    }
    return body;
}

} // namespace

HttpAnswer HttpAnswer::Status(int status, QByteArray reason, QByteArray body) {
    HttpAnswer a;
    a.status = status;
    a.reason = std::move(reason);
    a.body = std::move(body);
    return a;
}

// The body has 36 characters, so the modes that send half of it announce 36 and stop after 18, at
// "h".
HttpAnswer HttpAnswer::Make(Mode mode) {
    HttpAnswer a;
    a.mode = mode;
    a.body = "0123456789abcdefghijklmnopqrstuvwxyz";
    return a;
}

LoopbackHttpServer::LoopbackHttpServer(HttpAnswer answer, quint16 port)
    : answer_(std::move(answer)) {
    listenFd_ = ListenOnLoopback(port, port_);
    if (listenFd_ < 0) {
        ReportServerTrouble(std::string("loopback server cannot listen: ") + strerror(errno));
        return;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ReportServerTrouble("loopback server cannot make its wake pipe");
        return;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    // Started last, because the loop reads listenFd_ and wakeRead_ without a lock; both stay
    // unchanged until the thread is joined.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    if (wakeWrite_ >= 0) {
        char byte = 1;
        (void)!::write(wakeWrite_, &byte, 1);
    }
    // Once the acceptor is gone no connection can be added, so dropConnections() reaches every
    // open one and the list of threads can be walked without the lock. Holding the lock during
    // those joins would deadlock, as serve() takes it before it ends.
    if (acceptor_.joinable())
        acceptor_.join();
    dropConnections();
    for (std::thread& t : connections_)
        t.join();
    for (int fd : {listenFd_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            ::close(fd);
}

void LoopbackHttpServer::setAnswer(const HttpAnswer& answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void LoopbackHttpServer::setAnswerFor(const QByteArray& path, const HttpAnswer& answer) {
    std::lock_guard lock(mutex_);
    answersByPath_.insert(path, answer);
}

void LoopbackHttpServer::setResponderFor(const QByteArray& path, Responder respond) {
    std::lock_guard lock(mutex_);
    respondersByPath_.insert(path, std::move(respond));
}

QString LoopbackHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<QByteArray> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // The predicate also counts requests that came before the call; requests_ is never emptied, so
    // `count` is a total since the start.
    return requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::dropConnections() {
    std::lock_guard lock(mutex_);
    // Only shut down, not closed: this wakes the connection's thread out of its poll, recv or
    // send, and that thread still owns the descriptor and closes it.
    for (int fd : openFds_)
        ::shutdown(fd, SHUT_RDWR);
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (stopping_ || !(p[0].revents & POLLIN))
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The descriptor is listed before its thread starts, so dropConnections() can end a
        // connection whose request head is still incomplete.
        std::lock_guard lock(mutex_);
        openFds_.append(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackHttpServer::serve(int fd) {
    QByteArray head = ReadRequestHead(fd);
    HttpAnswer answer;
    bool isHead = false;
    if (!head.isEmpty()) {
        // For "POST /a HTTP/1.1\r\n\r\nabc" the blank line is found at 16, so the head is the
        // first 20 bytes and the body starts with "abc".
        const qsizetype end = head.indexOf("\r\n\r\n") + 4;
        const QByteArray bodyStart = head.mid(end);
        head.truncate(end);
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        const QList<QByteArray> parts = requestLine.split(' ');
        isHead = parts.value(0) == "HEAD";
        // "/a?b=1" is looked up as "/a", while requests_ keeps the query.
        const QByteArray path = parts.value(1).split('?').value(0);
        Responder respond;
        {
            std::lock_guard lock(mutex_);
            answer = answersByPath_.value(path, answer_);
            respond = respondersByPath_.value(path);
        }
        // A responder overrides any fixed answer for the path. It runs on a copy outside the lock,
        // so a slow one does not hold up other connections.
        if (respond)
            answer = respond(head, ReadRequestBody(fd, head, bodyStart));
        // Recorded before the first byte of the answer goes out, so a test that has its answer
        // also finds the request in requests().
        std::lock_guard lock(mutex_);
        requests_.append(parts.value(0) + ' ' + parts.value(1));
        requestArrived_.notify_all();
    }

    if (!head.isEmpty() && answer.mode != HttpAnswer::Mode::CloseWithoutAnswer) {
        if (answer.mode == HttpAnswer::Mode::Silent) {
            HoldUntilClosed(fd);
        } else if (answer.mode == HttpAnswer::Mode::Endless) {
            // With no Content-Length, the body ends only when the connection closes.
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                               answer.reason + "\r\nConnection: close\r\n\r\n";
            const QByteArray chunk(64 * 1024, 'e');
            if (SendAll(fd, reply.constData(), size_t(reply.size())) && !isHead)
                while (!stopping_ && SendAll(fd, chunk.constData(), size_t(chunk.size()))) {
                }
        } else {
            // A HEAD request gets the same announced length as a GET, though no body follows.
            const qint64 announced =
                answer.contentLength >= 0 ? answer.contentLength : answer.body.size();
            QByteArray reply =
                "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason +
                "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(announced) +
                "\r\nConnection: close\r\n" + answer.headers + "\r\n";
            const bool half = answer.mode == HttpAnswer::Mode::CloseEarly ||
                              answer.mode == HttpAnswer::Mode::StallHalfway;
            if (!isHead)
                reply += half ? answer.body.left(answer.body.size() / 2) : answer.body;
            // The interval is the poll timeout, so the pause precedes each byte, headers included:
            // at 50 ms a reply of 100 bytes takes about 5 seconds.
            if (answer.mode == HttpAnswer::Mode::Drip) {
                for (char c : reply) {
                    // A readable socket here means the peer left or the server is stopping.
                    if (WaitReadable(fd, answer.dripIntervalMs) || !SendAll(fd, &c, 1))
                        break;
                }
            } else {
                SendAll(fd, reply.constData(), size_t(reply.size()));
            }
            if (answer.mode == HttpAnswer::Mode::StallHalfway)
                HoldUntilClosed(fd);
        }
    }

    // Removal and close share one lock; otherwise a new connection could reuse the number while
    // the old entry was still listed.
    std::lock_guard lock(mutex_);
    openFds_.removeOne(fd);
    ::close(fd);
}

int ListenOnLoopback(quint16 port, quint16& boundPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = Loopback(port);
    socklen_t len = sizeof addr;
    // getsockname replaces the requested port in addr with the bound one, which matters when port
    // 0 let the system choose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // close() may change errno, which callers use to report why listening failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    boundPort = ntohs(addr.sin_port);
    return fd;
}

// Binding to port 0 makes the system pick a free port; the socket never listens and is closed once
// the number is read.
quint16 UnusedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace kolva::test
