#include "platform/http/HttpClient.h"

#include "platform/http/CurlLibrary_p.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// An error page is kept only as far as a message might quote it.
constexpr qsizetype kErrorBodyLimit = 64 * 1024;
// Between checks a worker waits at most this long; the library wakes it earlier on any event.
constexpr int kWorkerStepMs = 1000;
// The library reads the socket in pieces of this size; its default, 16 KiB, makes a large
// download cost several times the calls.
constexpr long kReceiveBufferBytes = 128 * 1024;

struct EasyDeleter {
    void operator()(CURL* easy) const { http::Curl().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { http::Curl().multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { http::Curl().slist_free_all(list); }
};

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Keeps the easy handle attached to the multi handle for the length of one transfer.
class Attachment {
public:
    Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        if (http::Curl().multi_add_handle(multi_, easy_) != CURLM_OK)
            throw EHttpError(QStringLiteral("Cannot start the HTTP request."));
    }
    ~Attachment() { http::Curl().multi_remove_handle(multi_, easy_); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

String CurlText(CURLcode code, const char* errorBuffer) {
    return String::fromUtf8(errorBuffer[0] != '\0' ? errorBuffer
                                                   : http::Curl().easy_strerror(code));
}

} // namespace

// Lets another thread stop a call: the flag is looked at on every step of the transfer, and the
// wake-up cuts the library's wait for the sockets short.
struct THttpClient::AbortSignal {
    std::atomic<bool> requested{false};
    std::mutex mutex;       // guards multi against the end of the call
    CURLM* multi = nullptr; // the handle of the call in progress

    void Request() {
        requested.store(true, std::memory_order_release);
        std::lock_guard lock(mutex);
        if (multi != nullptr)
            http::Curl().multi_wakeup(multi);
    }
    bool Take() { return requested.exchange(false, std::memory_order_acq_rel); }

    // Makes the handle of one call reachable for Request for the length of the call.
    class Watch {
    public:
        Watch(AbortSignal& signal, CURLM* multi) : signal_(signal) { Set(multi); }
        ~Watch() { Set(nullptr); }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        void Set(CURLM* multi) {
            std::lock_guard lock(signal_.mutex);
            signal_.multi = multi;
        }
        AbortSignal& signal_;
    };
};

// The state of one request, shared with the library's callbacks.
struct THttpClient::Transfer {
    CURL* easy = nullptr;
    QIODevice* stream = nullptr;
    qint64 maxBody = 0; // 0: no limit of the caller's
    qint64 received = 0;
    String tooLarge; // why the body was refused; empty while it is within its limits
    // libcurl reports the status code but not the status line's text.
    QByteArray statusLine;
    // libcurl does not tell, while the transfer runs, that the final answer's headers are complete
    // (a 1xx answer comes with a header block of its own); the body's bound needs that moment.
    bool headersDone = false;
    QByteArray errorBody;
    bool streamFailed = false;
    String streamError;
    bool connected = false;
    Clock::time_point lastByte = Clock::now();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The status code of the answer being read, 0 before any; a proxy's answer to CONNECT counts
    // while it is the only one.
    long Code() const {
        long code = 0;
        http::Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        if (code == 0)
            http::Curl().easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &code);
        return code;
    }
    // The Content-Length of the final answer, -1 when it announced none; known once its headers
    // are in.
    qint64 ContentLength() const {
        curl_off_t length = -1;
        http::Curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return qint64(length);
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        t->lastByte = Clock::now();
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new answer (after an interim 1xx one) starts over.
            t->statusLine = line;
            t->headersDone = false;
            t->errorBody.clear();
        } else if (line.isEmpty()) {
            t->headersDone = t->Code() >= 200;
            // A body announced beyond the limit is refused before a byte of it is read.
            if (t->headersDone && t->WritesToStream() && t->RefusesBody(t->ContentLength()))
                return 0;
        }
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        t->lastByte = Clock::now();
        if (!t->WritesToStream()) {
            t->errorBody.append(data, qMin(qsizetype(n), kErrorBodyLimit - t->errorBody.size()));
            return n;
        }
        if (t->RefusesBody(t->received + qint64(n)))
            return 0;
        t->received += qint64(n);
        if (t->stream->write(data, qint64(n)) != qint64(n)) {
            t->streamFailed = true;
            t->streamError = t->stream->errorString();
            return 0;
        }
        return n;
    }

    bool WritesToStream() const { return stream != nullptr && Code() < 300; }
    // True, with the reason kept, when a body of `bodySize` bytes breaks the caller's limit. (The
    // library itself never hands on more than an announced Content-Length.)
    bool RefusesBody(qint64 bodySize) {
        if (maxBody > 0 && bodySize > maxBody)
            tooLarge = Format(QStringLiteral("The answer is larger than the limit of %d bytes."),
                              {maxBody});
        return !tooLarge.isEmpty();
    }

    static int OnConnected(void* self, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(self);
        t->connected = true;
        t->lastByte = Clock::now();
        return CURL_PREREQFUNC_OK;
    }
};

THttpClient::THttpClient() : abort_(std::make_unique<AbortSignal>()) {}
THttpClient::~THttpClient() = default;

void THttpClient::Abort() {
    abort_->Request();
}

void THttpClient::Head(const String& url) {
    Perform(url, true, nullptr, Upload());
}

void THttpClient::Get(const String& url, QIODevice& stream) {
    Perform(url, false, &stream, Upload());
}

void THttpClient::Post(const String& url, const QByteArray& body, const String& contentType,
                       QIODevice& stream) {
    Perform(url, false, &stream, {&body, contentType});
}

void THttpClient::Perform(const String& url, bool head, QIODevice* stream, const Upload& upload) {
    responseCode_ = -1;
    responseText_.clear();
    contentLength_ = -1;
    if (abort_->Take())
        throw EHttpAborted(QStringLiteral("Request aborted."));

    const QUrl address(url, QUrl::StrictMode);
    const String scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw EHttpBadAddress(Format(QStringLiteral("Invalid HTTP address '%s'"), {url}));
    if (stream != nullptr && !stream->isWritable())
        throw EHttpError(QStringLiteral("The stream for the answer is not open for writing."));

    const http::CurlFunctions& curl = http::Curl();
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl.multi_init());
    if (!easy || !multi)
        throw EHttpError(QStringLiteral("Out of resources for an HTTP request."));

    Transfer t;
    t.easy = easy.get();
    t.stream = stream;
    t.maxBody = qMax<qint64>(0, maxBodySize_);
    const QByteArray encoded = address.toEncoded();
    CURL* e = easy.get();
    curl.easy_setopt(e, CURLOPT_URL, encoded.constData());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!proxy_.isEmpty()) {
        curl.easy_setopt(e, CURLOPT_PROXY, proxy_.toUtf8().constData());
        curl.easy_setopt(e, CURLOPT_NOPROXY, "");
    }
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Kolva)");
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl.easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(0, connectTimeout_)));
    const bool lowSpeedLimited = lowSpeedBytes_ > 0 && lowSpeedSeconds_ > 0;
    if (lowSpeedLimited) {
        curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, long(lowSpeedBytes_));
        curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(lowSpeedSeconds_));
    }
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl.easy_setopt(e, CURLOPT_PREREQDATA, &t);
    if (head)
        curl.easy_setopt(e, CURLOPT_NOBODY, 1L);
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    if (upload.body != nullptr) {
        // The library sends the body from the caller's bytes, which outlive the call; without
        // "Expect:" it would wait for a 100 Continue before a large one.
        curl.easy_setopt(e, CURLOPT_POST, 1L);
        curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(upload.body->size()));
        curl.easy_setopt(e, CURLOPT_POSTFIELDS, upload.body->constData());
        for (const QByteArray& line : {QByteArray("Content-Type: ") + upload.contentType.toLatin1(),
                                       QByteArray("Expect:")}) {
            curl_slist* longer = curl.slist_append(headers.get(), line.constData());
            if (longer == nullptr)
                throw EHttpError(QStringLiteral("Out of resources for an HTTP request."));
            (void)headers.release();
            headers.reset(longer);
        }
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    }

    const bool mainThread = OnMainThread();
    const auto readTimeout = std::chrono::milliseconds(qMax(0, readTimeout_));
    const auto antiFreeze = std::chrono::milliseconds(AntiFreezeIdleMs);
    bool readTimedOut = false;
    bool aborted = false;
    CURLcode result = CURLE_OK;
    {
        Attachment attached(multi.get(), e);
        AbortSignal::Watch watch(*abort_, multi.get());
        auto lastEvents = Clock::now();
        for (;;) {
            int running = 0;
            CURLMcode mc = curl.multi_perform(multi.get(), &running);
            if (mc != CURLM_OK)
                throw EHttpError(String::fromUtf8(curl.multi_strerror(mc)));
            if (running == 0)
                break;
            if (abort_->Take()) {
                aborted = true;
                break;
            }

            auto step = std::chrono::milliseconds(mainThread ? AntiFreezeIdleMs : kWorkerStepMs);
            if (t.connected && readTimeout.count() > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    readTimeout - (Clock::now() - t.lastByte));
                step = qBound(std::chrono::milliseconds(1), left, step);
            }
            int events = 0;
            mc = curl.multi_poll(multi.get(), nullptr, 0, int(step.count()), &events);
            if (mc != CURLM_OK)
                throw EHttpError(String::fromUtf8(curl.multi_strerror(mc)));
            const auto now = Clock::now();
            // Readiness of the socket after connecting means bytes (or the peer's close) arrived.
            if (events > 0 && t.connected)
                t.lastByte = now;
            if (t.connected && readTimeout.count() > 0 && now - t.lastByte >= readTimeout) {
                readTimedOut = true;
                break;
            }
            if (mainThread && now - lastEvents >= antiFreeze) {
                QCoreApplication::processEvents();
                lastEvents = Clock::now();
            }
        }
        int pending = 0;
        if (CURLMsg* msg = curl.multi_info_read(multi.get(), &pending);
            msg != nullptr && msg->msg == CURLMSG_DONE)
            result = msg->data.result;
    }

    const long code = t.Code();
    responseCode_ = code > 0 ? int(code) : -1;
    responseText_ = String::fromLatin1(t.statusLine);
    contentLength_ = t.ContentLength();

    if (aborted)
        throw EHttpAborted(QStringLiteral("Request aborted."));
    // Once the server has answered with an error status, that answer is the failure, even when
    // its error page did not arrive completely.
    if (responseCode_ >= 300 && t.headersDone)
        throw EHttpProtocolError(responseCode_, responseText_, t.errorBody);
    if (readTimedOut)
        throw EHttpReadTimeout(QStringLiteral("Read timed out."));

    switch (result) {
    case CURLE_OK:
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
        long osError = 0;
        curl.easy_getinfo(e, CURLINFO_OS_ERRNO, &osError);
        String message = CurlText(result, t.errorBuffer);
        if (osError != 0)
            message =
                Format(QStringLiteral("Socket Error # %d: %s (%s)"),
                       {int(osError), String::fromLocal8Bit(strerror(int(osError))), message});
        using TFailure = EHttpSocketError::TFailure;
        const TFailure failure = result == CURLE_COULDNT_RESOLVE_HOST    ? TFailure::sfHostNotFound
                                 : result == CURLE_COULDNT_RESOLVE_PROXY ? TFailure::sfProxyNotFound
                                 : result == CURLE_COULDNT_CONNECT       ? TFailure::sfConnect
                                                                         : TFailure::sfTransfer;
        throw EHttpSocketError(int(osError), message, failure);
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: {
        long verifyResult = 0;
        curl.easy_getinfo(e, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        throw EHttpTlsError(CurlText(result, t.errorBuffer),
                            EHttpTlsError::TFailure::tfServerCertificate, int(verifyResult));
    }
    case CURLE_SSL_CACERT_BADFILE:
        throw EHttpTlsError(CurlText(result, t.errorBuffer), EHttpTlsError::TFailure::tfTrustStore);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        throw EHttpTlsError(CurlText(result, t.errorBuffer));
    case CURLE_OPERATION_TIMEDOUT:
        if (!t.connected)
            throw EHttpConnectTimeout(QStringLiteral("Connect timed out."));
        // Silence is caught above; once connected only the low-speed limit times out here.
        if (lowSpeedLimited)
            throw EHttpTooSlow(Format(QStringLiteral("Fewer than %d bytes a second for %d "
                                                     "seconds."),
                                      {lowSpeedBytes_, lowSpeedSeconds_}));
        throw EHttpReadTimeout(QStringLiteral("Read timed out."));
    case CURLE_GOT_NOTHING:
        throw EHttpConnectionClosed(QStringLiteral("Connection closed without an answer."));
    case CURLE_PARTIAL_FILE:
        throw EHttpConnectionClosed(
            QStringLiteral("Connection closed before the whole answer arrived."));
    case CURLE_WRITE_ERROR:
        if (!t.tooLarge.isEmpty())
            throw EHttpBodyTooLarge(t.tooLarge, t.maxBody);
        if (t.streamFailed)
            throw EHttpStreamError(
                Format(QStringLiteral("Cannot write the answer to the stream: %s"),
                       {t.streamError}),
                t.streamError);
        break;
    default:
        break;
    }
    throw EHttpError(CurlText(result, t.errorBuffer));
}
