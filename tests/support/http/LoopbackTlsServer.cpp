/*
 * Makes a self-signed certificate at start, then accepts connections one after another on a single
 * thread, tries the handshake on each and closes it. The constructor prepares the TLS context and
 * the listening socket before starting that thread, which uses both without a lock. The destructor
 * joins the thread before either is released; where setup failed there is no thread to join.
 */
#include "support/http/LoopbackTlsServer.h"

#include "support/http/LoopbackHttpServer.h"
#include "support/http/ServerTrouble.h"

#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kolva::test {

// Defined here so that the header needs no OpenSSL types.
struct LoopbackTlsServer::Context {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ssl{nullptr, SSL_CTX_free};
};

namespace {

// A P-256 key and a self-signed certificate for 127.0.0.1, valid for a day, in `ctx`.
bool UseSelfSignedCertificate(SSL_CTX* ctx) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        return false;
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting a minute back keeps a small clock difference from making the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    // Signing comes last because the signature covers the fields set above. The context takes its
    // own references, so the local pointers can release theirs.
    return X509_sign(cert.get(), key.get(), EVP_sha256()) > 0 &&
           SSL_CTX_use_certificate(ctx, cert.get()) == 1 &&
           SSL_CTX_use_PrivateKey(ctx, key.get()) == 1;
}

} // namespace

LoopbackTlsServer::LoopbackTlsServer() : context_(std::make_unique<Context>()) {
    context_->ssl.reset(SSL_CTX_new(TLS_server_method()));
    if (!context_->ssl || !UseSelfSignedCertificate(context_->ssl.get())) {
        ReportServerTrouble("TLS server cannot make its certificate");
        return;
    }
    listenFd_ = ListenOnLoopback(0, port_);
    if (listenFd_ < 0) {
        ReportServerTrouble(std::string("TLS server cannot listen: ") + std::strerror(errno));
        return;
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackTlsServer::~LoopbackTlsServer() {
    // A listening socket shut down wakes the accept that waits on it.
    if (listenFd_ >= 0)
        ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

QString LoopbackTlsServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_) + path;
}

void LoopbackTlsServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a client that gave up while queued is no reason to stop; the
            // error after the destructor's shutdown is, and it ends the thread.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // A client that stops halfway leaves the handshake waiting: five seconds at most.
        const timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (SSL* ssl = SSL_new(context_->ssl.get())) {
            SSL_set_fd(ssl, fd);
            // A client that refuses the certificate makes the handshake fail, so the closing
            // message is sent only after a completed one.
            if (SSL_accept(ssl) == 1)
                SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }
}

} // namespace kolva::test
