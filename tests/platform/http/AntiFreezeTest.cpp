// A blocking call on the main thread keeps the application's events flowing; on a worker thread
// it leaves that thread's events alone.

#include "platform/http/HttpClient.h"
#include "support/http/LoopbackHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using kolva::test::HttpAnswer;
using kolva::test::LoopbackHttpServer;

namespace {

// Counts the user events delivered to it and passes other events on to `QObject`. Qt delivers
// posted events in the thread the object lives in, so the count tells whether that thread
// processed its events.
class EventCounter : public QObject {
public:
    int count = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(AntiFreeze, CallOnTheMainThreadProcessesEventsWhileItWaits) {
    LoopbackHttpServer server(HttpAnswer::Make(HttpAnswer::Mode::Silent));
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    THttpClient client;
    // The silent server makes the call last the full 600 ms. A 10 ms timer could tick many times
    // in that span, yet two are enough to prove repeated processing, even on a slow machine.
    client.setReadTimeout(600);
    EXPECT_THROW(client.Head(server.url(QStringLiteral("/stil"))), EHttpReadTimeout);

    EXPECT_EQ(counter.count, 1) << "the posted event waited for the call to end";
    EXPECT_GE(ticks, 2) << "events were processed only once during the call";
}

TEST(AntiFreeze, EventHandlerMayRunAnotherRequestInsideTheCall) {
    LoopbackHttpServer slow(HttpAnswer::Make(HttpAnswer::Mode::Silent));
    LoopbackHttpServer quick(HttpAnswer::Status(200, "OK", "binnen"));
    QByteArray inner;
    // A zero timer fires only when events are processed, which here happens inside the outer call.
    // The nested request therefore starts and finishes while the outer one is still waiting, and
    // the outer one must still end by its own time-out.
    QTimer::singleShot(0, [&] {
        THttpClient nested;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        nested.Get(quick.url(QStringLiteral("/binnen")), sink);
        inner = sink.data();
    });
    THttpClient client;
    client.setReadTimeout(500);
    EXPECT_THROW(client.Head(slow.url(QStringLiteral("/stil"))), EHttpReadTimeout);
    EXPECT_EQ(inner, "binnen");
}

TEST(AntiFreeze, CallOnAWorkerThreadJustBlocks) {
    LoopbackHttpServer server(HttpAnswer::Make(HttpAnswer::Mode::Silent));
    // Starts at -1 so that a worker that never gets as far as storing the count cannot pass for
    // zero deliveries.
    int delivered = -1;
    bool timedOut = false;
    std::thread worker([&] {
        EventCounter counter; // lives in the worker thread
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        THttpClient client;
        client.setReadTimeout(300);
        // An exception that leaves a thread's function ends the program, so the time-out is caught
        // here and checked after the join.
        try {
            client.Head(server.url(QStringLiteral("/stil")));
        } catch (const EHttpReadTimeout&) {
            timedOut = true;
        }
        delivered = counter.count;
    });
    worker.join();
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(delivered, 0);
}

} // namespace
