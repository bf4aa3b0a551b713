// Stopping a call through Abort: from another thread, from an event handler running inside a
// call on the main thread, for a call on a worker, and before a call starts.

#include "platform/http/HttpClient.h"
#include "support/http/LoopbackHttpServer.h"

#include <QBuffer>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using Mode = HttpAnswer::Mode;

namespace {

// Answers "/stil" never and every other path at once.
class Abort : public ::testing::Test {
protected:
    Abort() { server_.setAnswerFor("/stil", HttpAnswer::Make(Mode::Silent)); }

    // A GET of "/stil" that only an abort ends early; a broken abort ends by the read time-out.
    void GetSilent() {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        client_.Get(server_.url(QStringLiteral("/stil")), sink);
    }
    void ExpectNextCallServed() {
        client_.Head(server_.url(QStringLiteral("/daarna")));
        EXPECT_EQ(client_.ResponseCode(), 200);
    }

    LoopbackHttpServer server_{HttpAnswer::Status(200, "OK", "ja")};
    THttpClient client_;
};

void ExpectAborted(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no failure raised";
    } catch (const EHttpAborted& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Request aborted."));
        EXPECT_EQ(e.ClassName(), QStringLiteral("EHttpAborted"));
    } catch (const EHttpError& e) {
        ADD_FAILURE() << e.ClassName().toStdString() << ": " << e.Message().toStdString();
    }
}

TEST_F(Abort, FromAnotherThreadStopsACallOnTheMainThread) {
    client_.setReadTimeout(20000);
    std::thread aborter([this] {
        server_.waitForRequests(1);
        client_.Abort();
    });
    ExpectAborted([this] { GetSilent(); });
    aborter.join();
    ExpectNextCallServed();
}

TEST_F(Abort, FromAnEventHandlerInsideTheCallStopsIt) {
    client_.setReadTimeout(20000);
    QTimer::singleShot(0, [this] {
        server_.waitForRequests(1);
        client_.Abort();
    });
    ExpectAborted([this] { GetSilent(); });
    ExpectNextCallServed();
}

TEST_F(Abort, FromTheMainThreadStopsACallOnAWorker) {
    client_.setReadTimeout(20000);
    std::thread worker([this] { ExpectAborted([this] { GetSilent(); }); });
    server_.waitForRequests(1);
    client_.Abort();
    worker.join();
    ExpectNextCallServed();
}

TEST_F(Abort, RequestedBeforeTheCallFailsItWithoutConnecting) {
    client_.Abort();
    ExpectAborted([this] { client_.Head(server_.url(QStringLiteral("/eerst"))); });
    EXPECT_TRUE(server_.requests().isEmpty());
    ExpectNextCallServed();
}

} // namespace
