// The limits on a body that a GET writes to its stream: the caller's cap, and the length the
// server announced, beyond which nothing reaches the stream.

#include "platform/http/HttpClient.h"
#include "support/http/LoopbackHttpServer.h"

#include <QBuffer>
#include <gtest/gtest.h>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using Mode = HttpAnswer::Mode;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

HttpAnswer Sized(qint64 bodySize, qint64 announced = -1) {
    HttpAnswer answer = HttpAnswer::Status(200, "OK", QByteArray(bodySize, 'b'));
    answer.contentLength = announced;
    return answer;
}

struct LimitCase {
    const char* name;
    HttpAnswer answer;
    qint64 cap;
    const char* message; // empty: no failure
    qint64 written;      // the start of the body the stream receives; with a failure, at most
};

class BodyLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BodyLimit, StopsTheBodyAtItsLimit) {
    const LimitCase& c = GetParam();
    LoopbackHttpServer server(c.answer);
    THttpClient client;
    client.setReadTimeout(10000);
    client.setMaxBodySize(c.cap);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const QString message = QString::fromLatin1(c.message);
    try {
        client.Get(server.url(QStringLiteral("/software/vantu/vantu2011.exe")), sink);
        EXPECT_TRUE(message.isEmpty()) << "no failure raised";
        EXPECT_EQ(sink.size(), c.written);
        EXPECT_TRUE(sink.data() == c.answer.body.left(c.written));
    } catch (const EHttpBodyTooLarge& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ClassName(), QStringLiteral("EHttpBodyTooLarge"));
        EXPECT_LE(sink.size(), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyLimit,
    ::testing::Values(LimitCase{"EndlessBodyPastTheCap", HttpAnswer::Make(Mode::Endless), kMiB,
                                "The answer is larger than the limit of 1048576 bytes.", kMiB},
                      LimitCase{"AnnouncedPastTheCap", Sized(2 * kMiB), kMiB,
                                "The answer is larger than the limit of 1048576 bytes.", 0},
                      LimitCase{"ExactlyTheCap", Sized(kMiB), kMiB, "", kMiB},
                      LimitCase{"NoCap", Sized(3 * kMiB), 0, "", 3 * kMiB},
                      LimitCase{"MoreThanAnnounced", Sized(200000, 100000), 0, "", 100000}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
