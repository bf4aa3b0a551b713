// The HTTP client against a real loopback server: answers, the three kinds of failure, the read
// time-out that counts from the last byte, content length and GET into a stream.

#include "platform/http/HttpClient.h"

#include "support/http/LoopbackHttpServer.h"

#include <QBuffer>
#include <cerrno>
#include <gtest/gtest.h>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using Mode = HttpAnswer::Mode;

namespace {

// Sorts a caught exception by how a caller would react to it. Other takes in whatever is neither
// an error status nor a socket failure, here time-outs, closed connections and invalid addresses.
enum class Kind { Protocol, Socket, Other };

// Lets a failed EXPECT_EQ print the kind as a word. It has to stand in the namespace of Kind,
// where argument-dependent lookup finds it from inside GoogleTest.
std::ostream& operator<<(std::ostream& os, Kind kind) {
    return os << (kind == Kind::Protocol ? "protocol" : kind == Kind::Socket ? "socket" : "other");
}

// The casts look at the object's dynamic type, so it makes no difference that the catch clauses
// name only the base class EHttpError.
Kind KindOf(const EHttpError& e) {
    if (dynamic_cast<const EHttpProtocolError*>(&e))
        return Kind::Protocol;
    if (dynamic_cast<const EHttpSocketError*>(&e))
        return Kind::Socket;
    return Kind::Other;
}

struct FailureCase {
    const char* name;
    HttpAnswer answer;
    // With this set the address points at an unused port, so the answer of the case is never asked
    // for and may stay default.
    bool refused; // no server at all
    bool head;
    Kind kind;
    const char* className;
    const char* message; // expected message, or its start when it ends in "*"
};

class HttpFailure : public ::testing::TestWithParam<FailureCase> {};

// Runs one request per table row and checks the type, class name and text of what it throws.
TEST_P(HttpFailure, IsSortedIntoItsKindWithAReadableMessage) {
    const FailureCase& c = GetParam();
    LoopbackHttpServer server(c.answer);
    const QString url = c.refused ? QStringLiteral("http://127.0.0.1:%1/software/versie.txt")
                                        .arg(kolva::test::UnusedLoopbackPort())
                                  : server.url(QStringLiteral("/software/versie.txt"));
    THttpClient client;
    // The short read time-out lets the silent cases fail after 400 ms. The connect time-out is far
    // longer, so a slow machine does not turn another failure into a connect time-out.
    client.setReadTimeout(400);
    client.setConnectTimeout(10000);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    try {
        if (c.head)
            client.Head(url);
        else
            client.Get(url, sink);
        // FAIL returns from the test instead of throwing, so the catch clause below does not see
        // it and the checks after the try block run only once a failure was caught.
        FAIL() << "no failure raised";
    } catch (const EHttpError& e) {
        EXPECT_EQ(KindOf(e), c.kind);
        EXPECT_EQ(e.ClassName(), QString::fromLatin1(c.className));
        const QString expected = QString::fromLatin1(c.message);
        // The star is cut off before comparing: "Socket Error # 111: Connection refused*" accepts
        // any text after "refused". Messages without a star must match in full.
        if (expected.endsWith(u'*'))
            EXPECT_TRUE(e.Message().startsWith(expected.chopped(1))) << e.Message().toStdString();
        else
            EXPECT_EQ(e.Message(), expected);
    }
    // An error page never ends up in the caller's stream.
    if (c.kind == Kind::Protocol) {
        EXPECT_TRUE(sink.data().isEmpty());
    }
}

// Built during static initialisation. GoogleTest expands the table below later, when it is
// initialised from main, so these are ready by then.
const HttpAnswer kSilent = HttpAnswer::Make(Mode::Silent);
const HttpAnswer kClosed = HttpAnswer::Make(Mode::CloseWithoutAnswer);
const HttpAnswer kCloseEarly = HttpAnswer::Make(Mode::CloseEarly);

// The 302 row expects an error, so the client does not follow redirects. The early close is tried
// with GET, since the answer to a HEAD has no body that could be cut short. The last argument
// names each test after its row, so row names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailure,
    ::testing::Values(FailureCase{"Head404", HttpAnswer::Status(404, "Not Found"), false, true,
                                  Kind::Protocol, "EHttpProtocolError", "HTTP/1.1 404 Not Found"},
                      FailureCase{"Get500",
                                  HttpAnswer::Status(500, "Internal Server Error", "kapot"), false,
                                  false, Kind::Protocol, "EHttpProtocolError",
                                  "HTTP/1.1 500 Internal Server Error"},
                      FailureCase{"Redirect", HttpAnswer::Status(302, "Found"), false, true,
                                  Kind::Protocol, "EHttpProtocolError", "HTTP/1.1 302 Found"},
                      FailureCase{"Refused",
                                  {},
                                  true,
                                  true,
                                  Kind::Socket,
                                  "EHttpSocketError",
                                  "Socket Error # 111: Connection refused*"},
                      FailureCase{"SilentHead", kSilent, false, true, Kind::Other,
                                  "EHttpReadTimeout", "Read timed out."},
                      FailureCase{"SilentGet", kSilent, false, false, Kind::Other,
                                  "EHttpReadTimeout", "Read timed out."},
                      FailureCase{"ClosedWithoutAnswer", kClosed, false, true, Kind::Other,
                                  "EHttpConnectionClosed", "Connection closed without an answer."},
                      FailureCase{"ClosedEarly", kCloseEarly, false, false, Kind::Other,
                                  "EHttpConnectionClosed",
                                  "Connection closed before the whole answer arrived."}),
    [](const auto& param) { return std::string(param.param.name); });

// The error page travels in the exception, so a caller can still show or log what the server said.
TEST(HttpClient, ProtocolErrorCarriesCodeAndErrorPage) {
    LoopbackHttpServer server(HttpAnswer::Status(404, "Not Found", "<h1>weg</h1>"));
    THttpClient client;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    try {
        client.Get(server.url(QStringLiteral("/x")), sink);
        FAIL() << "no failure raised";
    } catch (const EHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 404);
        EXPECT_EQ(e.ErrorBody(), QByteArray("<h1>weg</h1>"));
    }
    // The code stays readable from the client after the exception has been handled.
    EXPECT_EQ(client.ResponseCode(), 404);
}

TEST(HttpClient, RefusedConnectionIsASocketErrorWithTheSystemErrorNumber) {
    THttpClient client;
    try {
        client.Head(QStringLiteral("http://127.0.0.1:%1/").arg(kolva::test::UnusedLoopbackPort()));
        FAIL() << "no failure raised";
    } catch (const EHttpSocketError& e) {
        // Compared with the system's own errno constant, so callers can test LastError without
        // parsing the message.
        EXPECT_EQ(e.LastError(), ECONNREFUSED);
    }
    // No answer came in, and -1 tells that apart from any real HTTP status.
    EXPECT_EQ(client.ResponseCode(), -1);
}

// The top-level domain "invalid" is reserved and never resolves, so this exercises a failing name
// lookup without relying on a real host being absent.
TEST(HttpClient, UnknownHostIsASocketError) {
    THttpClient client;
    // Leaves a slow resolver time to report that the name does not exist.
    client.setConnectTimeout(20000);
    EXPECT_THROW(client.Head(QStringLiteral("http://nosuch.invalid/software/versie.txt")),
                 EHttpSocketError);
}

TEST(HttpClient, AddressesOtherThanHttpAreRefusedBeforeAnyConnection) {
    THttpClient client;
    // Covers a bare file name, schemes other than http, and a scheme with no host behind it.
    for (const char* url :
         {"", "versie.txt", "file:///etc/passwd", "ftp://127.0.0.1/versie.txt", "http://"}) {
        try {
            client.Head(QString::fromLatin1(url));
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining addresses are still
            // tried.
            ADD_FAILURE() << url << ": no failure raised";
        } catch (const EHttpError& e) {
            // A socket error here would mean that the client had tried to connect before looking
            // at the address.
            EXPECT_EQ(KindOf(e), Kind::Other) << url;
            EXPECT_TRUE(e.Message().startsWith(u"Invalid HTTP address")) << url;
        }
    }
}

TEST(HttpClient, HeadReportsCodeStatusLineAndAnnouncedLength) {
    HttpAnswer answer = HttpAnswer::Status(200, "OK", QByteArray(12345, 'k'));
    LoopbackHttpServer server(answer);
    THttpClient client;
    client.Head(server.url(QStringLiteral("/software/vantu/vantu2011.exe")));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseText(), QStringLiteral("HTTP/1.1 200 OK"));
    // The length comes from the header alone: a HEAD answer announces the 12345 bytes without
    // sending them.
    EXPECT_EQ(client.ContentLength(), 12345);
    EXPECT_EQ(server.requests(), QList<QByteArray>{"HEAD /software/vantu/vantu2011.exe"});
}

// 5,000,000,000 does not fit in 32 bits; cut to that width it would read 705,032,704.
TEST(HttpClient, LengthAboveFourGigabytesIsReportedWhole) {
    HttpAnswer answer = HttpAnswer::Status(200, "OK");
    // Only the announced length is set. With HEAD no body has to follow, so the test needs no data
    // of that size.
    answer.contentLength = 5'000'000'000;
    LoopbackHttpServer server(answer);
    THttpClient client;
    client.Head(server.url(QStringLiteral("/groot")));
    EXPECT_EQ(client.ContentLength(), 5'000'000'000);
}

TEST(HttpClient, GetAppendsTheBodyToTheStream) {
    // The running alphabet makes lost or misplaced pieces visible in the comparison, which a body
    // of one repeated letter would not do.
    QByteArray body;
    for (int i = 0; i < 50000; ++i)
        body += char('a' + i % 26);
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK", body));
    THttpClient client;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // Written before the request to show that Get continues at the stream's position and leaves
    // earlier data alone. ContentLength must count the 50000 body bytes only, not these five.
    sink.write("voor:");
    client.Get(server.url(QStringLiteral("/software/vantu/versie.txt")), sink);
    EXPECT_EQ(sink.data(), "voor:" + body);
    EXPECT_EQ(client.ContentLength(), body.size());
    EXPECT_EQ(server.requests(), QList<QByteArray>{"GET /software/vantu/versie.txt"});
}

// A body of any size reaches the server with its type, and the answer the stream.
TEST(HttpClient, PostSendsTheBodyWithItsTypeAndReadsTheAnswer) {
    LoopbackHttpServer server;
    // The responder sends back what it saw, so the client's own answer proves what arrived. For
    // the 60-byte body that is "typed:60:qqz", for the empty one "typed:0:".
    server.setResponderFor("/tsa", [](const QByteArray& head, const QByteArray& body) {
        // Header names are case-insensitive, hence the lower-casing; the line breaks on both sides
        // make sure the whole header line matches and not a part of it.
        const bool typed =
            head.toLower().contains("\r\ncontent-type: application/timestamp-query\r\n");
        return HttpAnswer::Status(200, "OK",
                                  (typed ? "typed:" : "untyped:") +
                                      QByteArray::number(body.size()) + ':' + body.right(3));
    });
    server.setAnswerFor("/weg", HttpAnswer::Status(500, "Internal Server Error"));
    for (const qsizetype size : {0, 60, 3 * 1024 * 1024}) {
        // The differing last byte shows that the end of the body arrived too. An empty array has
        // no last byte, so back() must not be called on it.
        QByteArray body(size, 'q');
        if (size > 0)
            body.back() = 'z';
        THttpClient client;
        client.setReadTimeout(15000);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        client.Post(server.url(QStringLiteral("/tsa")), body,
                    QStringLiteral("application/timestamp-query"), sink);
        EXPECT_EQ(sink.data(), "typed:" + QByteArray::number(size) + ':' + body.right(3)) << size;
        EXPECT_EQ(client.ResponseCode(), 200);
        // Reuses the client after a successful Post; the sink was compared before this, so this
        // call cannot disturb that check.
        EXPECT_THROW(client.Post(server.url(QStringLiteral("/weg")), body,
                                 QStringLiteral("application/timestamp-query"), sink),
                     EHttpProtocolError);
    }
    EXPECT_EQ(server.requests().value(0), "POST /tsa");
}

TEST(HttpClient, GetIntoAStreamNotOpenForWritingFailsBeforeConnecting) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK", "x"));
    THttpClient client;
    // Never opened, so it cannot take any data.
    QBuffer closed;
    EXPECT_THROW(client.Get(server.url(QStringLiteral("/x")), closed), EHttpError);
    // An empty request list proves that the stream was checked before anything was sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HttpClient, ReadTimeOutCountsFromTheLastByteNotFromTheStart) {
    // The whole answer takes several times the time-out, but no gap between bytes comes near it.
    HttpAnswer answer = HttpAnswer::Make(Mode::Drip);
    answer.dripIntervalMs = 10;
    LoopbackHttpServer server(answer);
    THttpClient client;
    // Gaps of 10 ms stay far below 600 ms; a time-out counted from the start would break off this
    // answer.
    client.setReadTimeout(600);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.Get(server.url(QStringLiteral("/langzaam")), sink);
    EXPECT_EQ(sink.data(), answer.body);
}

// Bytes that keep coming, each well within the read time-out, but far below the low-speed limit:
// the call fails as a stall of its own kind, which callers may treat as a read time-out.
TEST(HttpClient, ATransferBelowTheLowSpeedLimitFailsAsTooSlow) {
    HttpAnswer answer = HttpAnswer::Status(200, "OK", QByteArray(100, 'x'));
    answer.mode = Mode::Drip;
    // Gaps of 300 ms never reach the read time-out of 5000 ms, so only the low-speed limit, under
    // 1000 bytes a second for 2 seconds, can end this call.
    answer.dripIntervalMs = 300;
    LoopbackHttpServer server(answer);
    THttpClient client;
    client.setReadTimeout(5000);
    client.setLowSpeedLimit(1000, 2);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    try {
        client.Get(server.url(QStringLiteral("/druppel")), sink);
        FAIL() << "no failure raised";
    } catch (const EHttpReadTimeout& e) {
        // Catching it as EHttpReadTimeout shows that existing handlers still work; the class name
        // is what tells the two apart.
        EXPECT_EQ(e.ClassName(), QStringLiteral("EHttpTooSlow"));
        EXPECT_EQ(e.Message(), QStringLiteral("Fewer than 1000 bytes a second for 2 seconds."));
    }
    // The call ended while the body was still coming in.
    EXPECT_LT(sink.data().size(), 100);
}

// A failed request in the middle must not spoil the client for the next one. The address with a
// query still gets the answer set for "/b", so the test server matches on the path alone.
TEST(HttpClient, ClientServesSeveralRequestsInTurn) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK", "een"));
    THttpClient client;
    server.setAnswerFor("/b", HttpAnswer::Status(404, "Not Found"));
    client.Head(server.url(QStringLiteral("/a")));
    EXPECT_THROW(client.Head(server.url(QStringLiteral("/b?x=1"))), EHttpProtocolError);
    server.setAnswer(HttpAnswer::Status(200, "OK", "twee"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    client.Get(server.url(QStringLiteral("/c")), sink);
    EXPECT_EQ(sink.data(), "twee");
    EXPECT_EQ(client.ResponseCode(), 200);
}

} // namespace
