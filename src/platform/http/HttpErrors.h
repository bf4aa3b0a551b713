#pragma once
// Failures of the HTTP client, in three kinds that callers tell apart:
//   EHttpProtocolError - the server answered, with an error status;
//   EHttpSocketError   - the socket layer failed: refused, unreachable, name not found, reset;
//   any other EHttpError - read or connect time-out, a connection closed without (a whole)
//                          answer, an aborted call, a body over its limit, a bad address, a
//                          stream that could not be written, TLS; each of its own class below.

#include "platform/rtl/Exception.h"

// The root of every failure the HTTP client raises; raised as such for the "other" kind.
KOLVA_DECLARE_EXCEPTION(EHttpError, Exception)

// The server answered with a status of 300 or more (redirects are not followed).
class EHttpProtocolError : public EHttpError {
public:
    // `message` is the status line as received, e.g. "HTTP/1.1 404 Not Found".
    EHttpProtocolError(int errorCode, const String& message, const QByteArray& errorBody = {});
    String ClassName() const override { return QStringLiteral("EHttpProtocolError"); }

    // The response code, e.g. 404.
    int ErrorCode() const { return errorCode_; }
    // The start of the error page the server sent with the status (at most 64 KiB).
    const QByteArray& ErrorBody() const { return errorBody_; }

private:
    int errorCode_;
    QByteArray errorBody_;
};

// The socket layer failed; LastError() is the system's error number, 0 when none was given
// (for example for a name that could not be resolved), and Failure() what was being done.
class EHttpSocketError : public EHttpError {
public:
    enum class TFailure {
        sfConnect,       // connecting to the server or its proxy
        sfHostNotFound,  // the server's name did not resolve
        sfProxyNotFound, // the proxy's name did not resolve
        sfTransfer,      // sending or receiving once connected
    };

    EHttpSocketError(int lastError, const String& message, TFailure failure = TFailure::sfConnect);
    String ClassName() const override { return QStringLiteral("EHttpSocketError"); }

    int LastError() const { return lastError_; }
    TFailure Failure() const { return failure_; }

private:
    int lastError_;
    TFailure failure_;
};

// No byte arrived for the read time-out once the connection stood.
KOLVA_DECLARE_EXCEPTION(EHttpReadTimeout, EHttpError)
// Bytes kept coming, but more slowly than the client's low-speed limit allows for its time; a
// stall of its own kind, so callers that treat a read time-out as a stall do so for this too.
KOLVA_DECLARE_EXCEPTION(EHttpTooSlow, EHttpReadTimeout)
// The connection could not be made within the connect time-out.
KOLVA_DECLARE_EXCEPTION(EHttpConnectTimeout, EHttpError)
// The server closed the connection without an answer, or before the announced body was complete.
KOLVA_DECLARE_EXCEPTION(EHttpConnectionClosed, EHttpError)
// The secure connection could not be made or trusted (an https address): handshake, certificate.
class EHttpTlsError : public EHttpError {
public:
    enum class TFailure {
        tfHandshake,         // no secure connection came about with the server
        tfServerCertificate, // the server's certificate was refused; VerifyResult() says why
        tfTrustStore,        // the system's trusted certificates could not be read
    };

    // `verifyResult` is the result of checking the server's certificate (OpenSSL's
    // X509_V_ERR_* code) for tfServerCertificate, else 0.
    explicit EHttpTlsError(const String& message, TFailure failure = TFailure::tfHandshake,
                           int verifyResult = 0);
    String ClassName() const override { return QStringLiteral("EHttpTlsError"); }

    TFailure Failure() const { return failure_; }
    int VerifyResult() const { return verifyResult_; }

private:
    TFailure failure_;
    int verifyResult_;
};
// The call was stopped through THttpClient::Abort.
KOLVA_DECLARE_EXCEPTION(EHttpAborted, EHttpError)
// The body grew past THttpClient::MaxBodySize, Limit() bytes.
class EHttpBodyTooLarge : public EHttpError {
public:
    EHttpBodyTooLarge(const String& message, qint64 limit);
    String ClassName() const override { return QStringLiteral("EHttpBodyTooLarge"); }

    qint64 Limit() const { return limit_; }

private:
    qint64 limit_;
};
// The address given is no http or https address with a host.
KOLVA_DECLARE_EXCEPTION(EHttpBadAddress, EHttpError)
// The answer could not be written to the caller's stream; StreamError() is the stream's own
// reason (its errorString).
class EHttpStreamError : public EHttpError {
public:
    EHttpStreamError(const String& message, const String& streamError);
    String ClassName() const override { return QStringLiteral("EHttpStreamError"); }

    const String& StreamError() const { return streamError_; }

private:
    String streamError_;
};
