#pragma once
// THttpClient: a blocking HTTP/1.1 client for plain HTTP (and HTTPS) addresses.
//
// Each call blocks until the answer is complete or has failed. On the application's main thread
// a call keeps the window alive: whenever it has waited for AntiFreezeIdleMs without processing
// events, it lets the application process its pending events (so handlers may run inside the
// call and must tolerate that). On any other thread a call just blocks.
//
// Without a proxy of its own (setProxy) the client takes the proxy from the environment as curl
// and most tools do: http_proxy for http addresses, https_proxy or HTTPS_PROXY for https ones,
// all_proxy as a fallback, with no_proxy naming the hosts reached directly. It does not follow
// redirects and accepts only http and https addresses. A client is used by one thread at a time
// (Abort excepted) and must not be destroyed from an event handler running inside one of its own
// calls.

#include "platform/http/HttpErrors.h"
#include "platform/rtl/String.h"

#include <QByteArray>
#include <memory>

class QIODevice;

class THttpClient {
public:
    // How long a call on the main thread may wait before it processes the application's events.
    static constexpr int AntiFreezeIdleMs = 75;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Milliseconds without a single arriving byte, once connected, after which a call fails with
    // EHttpReadTimeout. 0 (the default) waits without limit.
    int ReadTimeout() const { return readTimeout_; }
    void setReadTimeout(int ms) { readTimeout_ = ms; }

    // Milliseconds that resolving the name and connecting may take before a call fails with
    // EHttpConnectTimeout. 0 (the default) leaves it to the library (minutes).
    int ConnectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(int ms) { connectTimeout_ = ms; }

    // The slowest a transfer may go once connected: fewer than `bytesPerSecond` bytes a second
    // for `seconds` seconds in a row fail the call with EHttpTooSlow, however steadily the bytes
    // come. 0 for either (the default) sets no such limit.
    void setLowSpeedLimit(int bytesPerSecond, int seconds) {
        lowSpeedBytes_ = bytesPerSecond;
        lowSpeedSeconds_ = seconds;
    }

    // The proxy every call goes through, e.g. "http://proxy.example:3128" (a host without scheme
    // counts as http). When set it wins over the environment, no_proxy included; empty (the
    // default) leaves the environment in charge.
    const String& Proxy() const { return proxy_; }
    void setProxy(const String& proxy) { proxy_ = proxy; }

    // The most bytes a GET may write to its stream; 0 (the default) sets no limit. A body that
    // grows past it, or is announced larger, stops the call with EHttpBodyTooLarge; the stream
    // then holds at most this many bytes of it. Whatever a server sends beyond the Content-Length
    // it announced never reaches the stream (the call ends successfully at that length).
    qint64 MaxBodySize() const { return maxBodySize_; }
    void setMaxBodySize(qint64 bytes) { maxBodySize_ = bytes; }

    // Stops the call in progress from any thread, or from an event handler running inside a call
    // on the main thread: the call fails with EHttpAborted within a few milliseconds. Requested
    // while no call runs, it makes the next call fail at once, before connecting. Each request
    // stops one call; the client serves further calls normally afterwards. Never blocks.
    void Abort();

    // Sends a HEAD request for `url`. Returns when the status line and headers have arrived with
    // a status below 300; raises the EHttpError family otherwise (see HttpErrors.h).
    void Head(const String& url);

    // Sends a GET request for `url` and appends the body to `stream`, which must be open for
    // writing. Raises as Head does; after a failure the stream may hold part of the body, and an
    // error page is never written to it (EHttpProtocolError::ErrorBody holds its start).
    void Get(const String& url, QIODevice& stream);

    // Sends a POST request of `body`, of the type `contentType` ("application/timestamp-query"),
    // to `url` and appends the answer's body to `stream` as Get does; raises as Get does.
    void Post(const String& url, const QByteArray& body, const String& contentType,
              QIODevice& stream);

    // The status code of the last answer, e.g. 200 or 404; -1 when the last call got none.
    int ResponseCode() const { return responseCode_; }
    // The status line of the last answer, e.g. "HTTP/1.1 200 OK"; empty when there was none.
    const String& ResponseText() const { return responseText_; }
    // The Content-Length the last answer announced; -1 when it announced none.
    qint64 ContentLength() const { return contentLength_; }

private:
    struct Transfer;
    struct AbortSignal;
    struct Upload {
        const QByteArray* body = nullptr; // a POST of this body; null: none
        String contentType;
    };
    void Perform(const String& url, bool head, QIODevice* stream, const Upload& upload);

    int readTimeout_ = 0;
    int connectTimeout_ = 0;
    int lowSpeedBytes_ = 0;
    int lowSpeedSeconds_ = 0;
    String proxy_;
    qint64 maxBodySize_ = 0;
    std::unique_ptr<AbortSignal> abort_;
    int responseCode_ = -1;
    String responseText_;
    qint64 contentLength_ = -1;
};
