// The HTTP test thread against a real loopback server: results and texts per answer, the
// published status and result, and the event on the main thread.

#include "net/u_TestThread.h"
#include "platform/rtl/Exception.h"
#include "support/http/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using Mode = HttpAnswer::Mode;

namespace {

struct Reported {
    TestThreadT* sender = nullptr;
    TestResultT result = TestResultT::trNone;
    QString text;
    bool onMain = false;
    int calls = 0;
};

TestResultEventT Recorder(Reported& into) {
    return [&into](TestThreadT* sender, TestResultT result, const String& text) {
        into.sender = sender;
        into.result = result;
        into.text = text;
        into.onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++into.calls;
    };
}

TEST(TestThread, StartsIdleWithNoResultAndItsDefaults) {
    TestThreadT thread;
    EXPECT_EQ(thread.ThreadStatus(), ThreadStatusT::tsIdle);
    EXPECT_EQ(thread.ThreadResult(), TestResultT::trNone);
    EXPECT_EQ(thread.Timeout(), 5000);
    EXPECT_TRUE(thread.URL().isEmpty());
    EXPECT_FALSE(thread.OnTestResult());
}

TEST(TestThread, ResultTextsPerResult) {
    EXPECT_EQ(TestResultTexts[size_t(TestResultT::trNone)], "Geen test uitgevoerd");
    EXPECT_EQ(TestResultTexts[size_t(TestResultT::trTimeout)], "Timeout");
    EXPECT_EQ(TestResultTexts[size_t(TestResultT::trOk)], "Test voltooid");
    EXPECT_EQ(TestResultTexts[size_t(TestResultT::trError)], "Fout tijdens test");
}

struct AnswerCase {
    const char* name;
    HttpAnswer answer;
    bool refused;
    TestResultT result;
    const char* text;
};

class TestThreadAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TestThreadAnswer, ReportsResultAndTextThroughTheEventAndPublishesThem) {
    const AnswerCase& c = GetParam();
    LoopbackHttpServer server(c.answer);
    TestThreadT thread;
    thread.setURL(c.refused ? QStringLiteral("http://127.0.0.1:%1/software/versie.txt")
                                  .arg(kolva::test::UnusedLoopbackPort())
                            : server.url(QStringLiteral("/software/versie.txt")));
    thread.setTimeout(400);
    Reported reported;
    thread.setOnTestResult(Recorder(reported));
    thread.Start();
    thread.WaitFor(); // serves the event's Synchronize

    EXPECT_EQ(reported.calls, 1);
    EXPECT_EQ(reported.sender, &thread);
    EXPECT_TRUE(reported.onMain);
    EXPECT_EQ(reported.result, c.result);
    EXPECT_EQ(reported.text, QString::fromLatin1(c.text));
    EXPECT_EQ(thread.ThreadResult(), c.result);
    EXPECT_EQ(thread.ThreadStatus(), ThreadStatusT::tsDone);
    if (!c.refused) {
        EXPECT_EQ(server.requests(), QList<QByteArray>{"HEAD /software/versie.txt"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestThreadAnswer,
    ::testing::Values(
        AnswerCase{"Ok", HttpAnswer::Status(200, "OK", "2011"), false, TestResultT::trOk,
                   "Internet is beschikbaar"},
        AnswerCase{"NotFound", HttpAnswer::Status(404, "Not Found"), false, TestResultT::trError,
                   "Kan webserver niet benaderen!"},
        AnswerCase{"ServerError", HttpAnswer::Status(500, "Internal Server Error"), false,
                   TestResultT::trError, "Kan webserver niet benaderen!"},
        AnswerCase{"Refused", {}, true, TestResultT::trError, "Kan webserver niet benaderen!"},
        AnswerCase{"Silent", HttpAnswer::Make(Mode::Silent), false, TestResultT::trError,
                   "Kan webserver niet benaderen! (Read timed out.)"},
        AnswerCase{"ClosedWithoutAnswer", HttpAnswer::Make(Mode::CloseWithoutAnswer), false,
                   TestResultT::trError,
                   "Kan webserver niet benaderen! (Connection closed without an answer.)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TestThread, StoppingItAbortsTheRequestInFlightAsAFailedTest) {
    LoopbackHttpServer server(HttpAnswer::Make(Mode::Silent));
    TestThreadT thread;
    thread.setURL(server.url(QStringLiteral("/software/versie.txt")));
    thread.setTimeout(30000); // far beyond the wait below: only the abort ends the request
    Reported reported;
    thread.setOnTestResult(Recorder(reported));
    thread.Start();
    ASSERT_TRUE(server.waitForRequests(1));
    thread.Stop();
    thread.WaitFor();
    EXPECT_EQ(reported.text, QStringLiteral("Kan webserver niet benaderen! (Request aborted.)"));
    EXPECT_EQ(thread.ThreadResult(), TestResultT::trError);
    EXPECT_EQ(thread.ThreadStatus(), ThreadStatusT::tsDone);
}

TEST(TestThread, WithoutEventTheWorkerNeverWaitsForTheMainThread) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK"));
    TestThreadT thread;
    thread.setURL(server.url(QStringLiteral("/software/versie.txt")));
    thread.Start();
    // No event processing here: a worker that needed the main thread would never get done.
    for (int i = 0; i < 10000 && thread.ThreadStatus() != ThreadStatusT::tsDone; ++i)
        QThread::msleep(1);
    EXPECT_EQ(thread.ThreadStatus(), ThreadStatusT::tsDone);
    EXPECT_EQ(thread.ThreadResult(), TestResultT::trOk);
    thread.WaitFor();
}

TEST(TestThread, FailingEventStillLeavesResultAndStatusPublished) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK"));
    TestThreadT thread;
    thread.setURL(server.url(QStringLiteral("/software/versie.txt")));
    thread.setOnTestResult([](TestThreadT*, TestResultT, const String&) {
        throw Exception(QStringLiteral("handler faalt"));
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.ThreadStatus(), ThreadStatusT::tsDone);
    EXPECT_EQ(thread.ThreadResult(), TestResultT::trOk);
    EXPECT_TRUE(thread.FatalException());
}

TEST(TestThread, WithoutAddressTheTestFailsWithTheReason) {
    TestThreadT thread;
    Reported reported;
    thread.setOnTestResult(Recorder(reported));
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(reported.text,
              QStringLiteral("Kan webserver niet benaderen! (Invalid HTTP address '')"));
    EXPECT_EQ(thread.ThreadResult(), TestResultT::trError);
}

TEST(TestThread, RunsItsTestOnce) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK"));
    TestThreadT thread;
    thread.setURL(server.url(QStringLiteral("/software/versie.txt")));
    thread.Start();
    thread.WaitFor();
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
