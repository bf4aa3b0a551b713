#pragma once
// A TLS server on 127.0.0.1 whose certificate nobody trusts (self-signed, made when it starts),
// for the tests of what a client says of a refused server certificate. It takes every connection
// through the handshake, as far as the client goes, and closes it; it serves nothing.

#include <QString>
#include <memory>
#include <thread>

namespace kolva::test {

class LoopbackTlsServer {
public:
    // Listens on an ephemeral port; fails the test (and leaves port() 0) when it cannot.
    LoopbackTlsServer();
    // Stops listening and joins its thread.
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    quint16 port() const { return port_; }
    // "https://127.0.0.1:<port>" + path.
    QString url(const QString& path) const;

private:
    struct Context;
    void acceptLoop();

    std::unique_ptr<Context> context_;
    int listenFd_ = -1;
    quint16 port_ = 0;
    std::thread acceptor_;
};

} // namespace kolva::test
