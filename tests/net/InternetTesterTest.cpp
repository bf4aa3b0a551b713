// The internet availability tester against a real loopback server, with the tick counter
// injected where the answer depends on the 15-second limit.

#include "net/u_InternetTester.h"
#include "platform/registry/Registry.h"
#include "support/TestEnvironment.h"
#include "support/http/LoopbackHttpProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;
using Mode = HttpAnswer::Mode;

namespace {

// The settings live in a registry of the test's own.
class InternetTester : public ::testing::Test {
protected:
    void PointSettingAt(const QString& base) { WriteSetting(QStringLiteral("UpdateServer"), base); }
    void WriteSetting(const QString& name, const QString& value) {
        TRegistry reg;
        reg.setRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\tamsolve\\kolva"), true));
        reg.WriteString(name, value);
    }
    kolva::test::TempRegistry registry_;
};

// Closes the server's open connections on leaving scope, so that a worker still waiting for a
// silent server ends at once instead of after its read time-out.
struct Hangup {
    LoopbackHttpServer& server;
    ~Hangup() { server.dropConnections(); }
};

TEST_F(InternetTester, TestsTheVersionFileOfTheConfiguredServer) {
    PointSettingAt(QStringLiteral("http://127.0.0.1:8123/"));
    InternetTesterT tester(nullptr);
    EXPECT_EQ(tester.TestThread().URL(),
              QStringLiteral("http://127.0.0.1:8123/software/versie.txt"));
    EXPECT_EQ(tester.TestThread().Timeout(), 15000);
    EXPECT_EQ(tester.TestThread().ThreadStatus(), ThreadStatusT::tsIdle);
    EXPECT_EQ(tester.ClassName(), QStringLiteral("InternetTesterT"));
}

TEST_F(InternetTester, AsksThroughTheProxySetting) {
    kolva::test::LoopbackHttpProxy proxy;
    WriteSetting(QStringLiteral("Proxy"), proxy.baseUrl());
    InternetTesterT tester(nullptr);
    EXPECT_EQ(tester.Test(), TestResultaatT::trBeschikbaar);
    EXPECT_EQ(proxy.requests(),
              QList<QByteArray>{"HEAD http://update.tamsolve.nl/software/versie.txt"});
}

struct AnswerCase {
    const char* name;
    HttpAnswer answer;
    bool refused;
    TestResultaatT expected;
};

class InternetTesterAnswer : public InternetTester,
                             public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(InternetTesterAnswer, AnswersAsSoonAsTheThreadIsDone) {
    const AnswerCase& c = GetParam();
    LoopbackHttpServer server(c.answer);
    PointSettingAt(
        c.refused ? QStringLiteral("http://127.0.0.1:%1").arg(kolva::test::UnusedLoopbackPort())
                  : server.baseUrl());
    InternetTesterT tester(nullptr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(tester.Test(), c.expected);
    EXPECT_LT(clock.elapsed(), 10000) << "did not return well before the 15 s limit";
    if (!c.refused) {
        EXPECT_EQ(server.requests(), QList<QByteArray>{"HEAD /software/versie.txt"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InternetTesterAnswer,
    ::testing::Values(AnswerCase{"Ok", HttpAnswer::Status(200, "OK", "1.0"), false,
                                 TestResultaatT::trBeschikbaar},
                      AnswerCase{"NotFound", HttpAnswer::Status(404, "Not Found"), false,
                                 TestResultaatT::trNietBeschikbaar},
                      AnswerCase{"ServerError", HttpAnswer::Status(500, "Internal Server Error"),
                                 false, TestResultaatT::trNietBeschikbaar},
                      AnswerCase{"Refused", {}, true, TestResultaatT::trNietBeschikbaar},
                      AnswerCase{"ClosedWithoutAnswer", HttpAnswer::Make(Mode::CloseWithoutAnswer),
                                 false, TestResultaatT::trNietBeschikbaar}),
    [](const auto& param) { return std::string(param.param.name); });

// A tick counter that starts at `start` and moves `step` ms on every later reading; the first
// later reading waits until the server has the request, so the worker is surely in flight.
struct SteppingClock {
    quint32 start;
    quint32 step;
    LoopbackHttpServer* server;
    int readings = 0;
    quint32 operator()() {
        if (readings == 1)
            server->waitForRequests(1);
        return start + step * quint32(readings++);
    }
};

TEST_F(InternetTester, SilentServerTimesOutAtFifteenSecondsAcrossACounterWrap) {
    LoopbackHttpServer server(HttpAnswer::Make(Mode::Silent));
    PointSettingAt(server.baseUrl());
    for (quint32 start : {0u, 0xFFFFF000u, 0xFFFFFFFFu}) {
        InternetTesterT tester(nullptr);
        Hangup hangup{server};
        auto clock = std::make_shared<SteppingClock>(SteppingClock{start, 1000, &server});
        tester.setTickSource([clock] { return (*clock)(); });
        EXPECT_EQ(tester.Test(), TestResultaatT::trTimeout) << start;
        // One reading for the start, then one per pass: 15 passes of 1000 ms reach the limit.
        EXPECT_EQ(clock->readings, 16) << start;
    }
}

TEST_F(InternetTester, ThreadDoneInThePassThatReachesTheLimitStillMeansTimeout) {
    LoopbackHttpServer server(HttpAnswer::Status(200, "OK"));
    PointSettingAt(server.baseUrl());
    InternetTesterT tester(nullptr);
    int readings = 0;
    tester.setTickSource([&]() -> quint32 {
        if (readings++ == 0)
            return 500;
        // The pass after the start sees the thread done (trOk) and the limit reached at once.
        for (int i = 0; i < 10000 && tester.TestThread().ThreadStatus() != ThreadStatusT::tsDone;
             ++i)
            QThread::msleep(1);
        return 500 + 15000;
    });
    EXPECT_EQ(tester.Test(), TestResultaatT::trTimeout);
    EXPECT_EQ(tester.TestThread().ThreadResult(), TestResultT::trOk);
}

class Window : public QWidget {
public:
    int paints = 0;
    int clicks = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

TEST_F(InternetTester, PaintAndClickAreHandledDuringTest) {
    LoopbackHttpServer server(HttpAnswer::Make(Mode::Silent));
    PointSettingAt(server.baseUrl());
    Window window;
    window.resize(200, 100);
    window.show();
    window.update();
    const QPointF at(10, 10);
    QCoreApplication::postEvent(&window, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                         window.mapToGlobal(at), Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    InternetTesterT tester(nullptr);
    Hangup hangup{server};
    auto clock = std::make_shared<SteppingClock>(SteppingClock{0, 100, &server});
    tester.setTickSource([clock] { return (*clock)(); });
    EXPECT_EQ(tester.Test(), TestResultaatT::trTimeout);
    EXPECT_GE(window.paints, 1);
    EXPECT_EQ(window.clicks, 1);
}

// Drops the server's connections when `ms` pass before it is destroyed, so that a worker which
// nothing else stops ends anyway: the test then fails instead of hanging.
class Watchdog {
public:
    Watchdog(LoopbackHttpServer& server, int ms)
        : thread_([this, &server, ms] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return over_; })) {
                  fired_ = true;
                  server.dropConnections();
              }
          }) {}
    ~Watchdog() { Stop(); }
    // True when the time ran out.
    bool Stop() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    bool fired_ = false;
    std::thread thread_;
};

TEST_F(InternetTester, OwnerDestroysTheTesterPromptlyWhileTheServerDripsItsAnswer) {
    // Every byte resets the read time-out, so only an abort ends this request before its end.
    HttpAnswer drip = HttpAnswer::Status(200, "OK", QByteArray(1 << 20, 'd'));
    drip.mode = Mode::Drip;
    drip.dripIntervalMs = 2000;
    LoopbackHttpServer server(drip);
    PointSettingAt(server.baseUrl());
    auto owner = std::make_unique<TComponent>();
    QPointer<InternetTesterT> tester = new InternetTesterT(owner.get());
    auto clock = std::make_shared<SteppingClock>(SteppingClock{0, 1000, &server});
    tester->setTickSource([clock] { return (*clock)(); });
    EXPECT_EQ(tester->Test(), TestResultaatT::trTimeout);
    Watchdog watchdog(server, 20000);
    owner.reset();
    EXPECT_TRUE(tester.isNull());
    EXPECT_FALSE(watchdog.Stop()) << "the worker ended only when the server hung up";
}

TEST(TickCount, ElapsedTicksIsTheUnsignedDifferenceAcrossTheWrap) {
    struct Case {
        quint32 start, now, elapsed;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{100, 15100, 15000}, Case{0xFFFFFFFF, 0, 1},
          Case{0xFFFFC568, 0, 15000}, Case{0xFFFFC569, 0, 14999},
          Case{0xFFFFF000, 0x00002A98, 15000}, Case{0x80000000, 0x7FFFFFFF, 0xFFFFFFFF}}) {
        EXPECT_EQ(net::ElapsedTicks(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
    }
    const quint32 a = net::TickCount();
    QThread::msleep(20);
    EXPECT_GE(net::ElapsedTicks(a, net::TickCount()), 20u);
}

} // namespace
