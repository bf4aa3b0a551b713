/*
 * Checks how TSimpleThread and TWaitThread run a method on a worker, hand it its data, keep its
 * failure and let the creating thread wait. WaitFor leaves ordinary events in the queue, while
 * MsgWaitFor handles them, so windows repaint and a button handler can abort the wait with EAbort.
 * The worker lambdas write to locals of the test by reference, so results are read after the wait
 * has ended. The widgets need a QApplication on the thread that runs the tests.
 */
#include "updater/WaitThreads.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Generous: only a hung wait ever comes near it.
constexpr int kPatienceMs = 30000;

// Spins on the worker until `done` holds or patience runs out.
template <class F> bool Await(F done) {
    // Giving up after 30 seconds lets the worker method return false, so the test fails at an
    // expectation instead of blocking its waiting thread forever.
    const QDeadlineTimer deadline(kPatienceMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PaintCounter : public QWidget {
public:
    // Atomic because paintEvent counts on the GUI thread while a worker reads the value.
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Posts the click instead of sending it, so it stays queued until a later wait handles events.
// That lets a test click before the wait begins. Qt deletes posted events, hence the plain new.
// The button emits clicked on the release, which must follow the press and lie inside it; an 80 by
// 30 button is hit at (40, 15).
void Click(QWidget& button) {
    const QPointF at(button.width() / 2.0, button.height() / 2.0);
    QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                         button.mapToGlobal(at), Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                         button.mapToGlobal(at), Qt::LeftButton,
                                                         Qt::NoButton, Qt::NoModifier));
}

TEST(SimpleThread, ARunningThreadCallsTheMethodOnceWithItsData) {
    std::atomic<int> calls{0};
    std::atomic<void*> seen{nullptr};
    std::thread::id where;
    int payload = 7;
    auto thread = std::make_unique<TSimpleThread>(
        [&](void* data) {
            where = std::this_thread::get_id();
            seen = data;
            ++calls;
        },
        false, &payload);
    // The end of the wait orders the worker's writes before the reads below, which the non-atomic
    // thread id depends on.
    thread->WaitFor();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &payload);
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(thread->FatalException(), nullptr);
}

TEST(SimpleThread, ASuspendedThreadWaitsForResume) {
    std::atomic<int> calls{0};
    // The second argument creates the thread suspended, so the method can't have run before
    // Resume.
    auto thread = std::make_unique<TSimpleThread>([&](void*) { ++calls; }, true, nullptr);
    EXPECT_FALSE(thread->Handle()->isRunning());
    EXPECT_EQ(calls, 0);
    thread->Resume();
    thread->Resume(); // once started, again does nothing
    thread->WaitFor();
    EXPECT_EQ(calls, 1);
}

TEST(SimpleThread, AFailureInTheMethodStaysInTheWorker) {
    auto thread = std::make_unique<TSimpleThread>(
        [](void*) { throw EConvertError(QStringLiteral("kapot")); }, false, nullptr);
    // WaitFor doesn't rethrow; a caller that cares about the failure has to ask FatalException
    // afterwards.
    EXPECT_NO_THROW(thread->WaitFor());
    ASSERT_NE(thread->FatalException(), nullptr);
    try {
        std::rethrow_exception(thread->FatalException());
    } catch (const Exception& e) {
        // Caught by reference to the base class, the exception still reports its derived class
        // name.
        EXPECT_EQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), "kapot");
    }
}

TEST(SimpleThread, FreeOnTerminateNotifiesOnTheCreatingThreadAndReleases) {
    std::thread::id notifiedOn;
    TSimpleThread* sender = nullptr;
    // Held by a raw pointer because the second true makes the thread delete itself; an owner such
    // as unique_ptr would delete it twice. It starts suspended so that the destroyed signal is
    // connected before it can end.
    auto* thread = new TSimpleThread([](void*) {}, true, true,
                                     [&](TSimpleThread* s) {
                                         notifiedOn = std::this_thread::get_id();
                                         sender = s;
                                     },
                                     nullptr);
    const QPointer<TSimpleThread> watch(thread);
    QEventLoop loop;
    QObject::connect(thread, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Bounds the loop: if the thread is never released, the timer quits it and the QPointer check
    // fails.
    QTimer::singleShot(kPatienceMs, &loop, &QEventLoop::quit);
    thread->Resume();
    loop.exec();
    EXPECT_TRUE(watch.isNull());
    // Compares addresses without dereferencing, as the object is gone by now.
    EXPECT_EQ(sender, thread);
    EXPECT_EQ(notifiedOn, std::this_thread::get_id());
}

TEST(SimpleThread, SynchronizeRunsOnTheMainThreadWhileItIsWaitedFor) {
    std::thread::id ranOn;
    TSimpleThread* self = nullptr;
    auto thread = std::make_unique<TSimpleThread>(
        [&](void*) {
            self->Synchronize([&] { ranOn = std::this_thread::get_id(); });
            // The exception is raised on the main thread, carried back to the worker and, uncaught
            // there, ends up in FatalException.
            self->Synchronize([] { throw Exception(QStringLiteral("op de hoofdthread")); });
        },
        true, nullptr);
    // The method reads self as soon as it runs, so the pointer is set before Resume.
    self = thread.get();
    thread->Resume();
    thread->WaitFor(); // would hang if the calls could not run
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ASSERT_NE(thread->FatalException(), nullptr); // the second call's failure came back
}

TEST(WaitThread, WaitForHandlesNoMessagesAndReturnsAfterTheMethod) {
    bool handled = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { handled = true; });
    std::atomic<bool> returned{false};
    bool handledDuring = true;
    auto thread = std::make_unique<TWaitThread>(
        [&](void*) {
            // Gives the zero timer ample time to fire, had WaitFor handled events.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returned = true;
        },
        nullptr);
    thread->WaitFor();
    // Taken before processEvents, which then shows that the timer was pending and not lost.
    handledDuring = handled;
    EXPECT_TRUE(returned);
    EXPECT_FALSE(handledDuring);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

TEST(WaitThread, MsgWaitForKeepsTheWindowPainting) {
    PaintCounter window;
    window.resize(120, 80);
    window.show();
    // Lets the first paints happen now, so they are less likely to be taken for the repaint
    // requested below.
    QCoreApplication::processEvents();
    std::atomic<bool> sawRepaint{false};
    int data = 0;
    auto thread = std::make_unique<TWaitThread>(
        [&](void* d) {
            *static_cast<int*>(d) = 1;
            const int before = window.paints;
            // Widgets may be touched on the GUI thread alone, so the worker queues the update
            // there.
            QMetaObject::invokeMethod(
                &window, [&] { window.update(); }, Qt::QueuedConnection);
            // The method can't finish until the count rises, which requires the waiting thread to
            // handle both the queued call and the paint. A wait without messages would run into
            // the time limit and leave sawRepaint false.
            sawRepaint = Await([&] { return window.paints > before; });
        },
        &data);
    EXPECT_NO_THROW(thread->MsgWaitFor());
    EXPECT_TRUE(sawRepaint);
    EXPECT_EQ(data, 1);
}

TEST(WaitThread, AFailingMethodEndsTheWaitNormally) {
    auto thread = std::make_unique<TWaitThread>(
        [](void*) { throw Exception(QStringLiteral("mislukt")); }, nullptr);
    // Unlike an abort, a failure of the method doesn't come out of MsgWaitFor.
    EXPECT_NO_THROW(thread->MsgWaitFor());
    EXPECT_NE(thread->FatalException(), nullptr);
}

// A button whose handler aborts the wait in progress; the method runs until asked to stop.
struct AbortScene {
    QPushButton button{QStringLiteral("Stoppen")};
    // Both the click handler and the method go through this pointer, so it must be set before
    // either runs.
    TWaitThread* thread = nullptr;
    std::atomic<bool> methodReturned{false};
    bool handlerSawReturn = false;
    bool handlerRan = false;

    AbortScene() {
        button.resize(80, 30);
        button.show();
        QCoreApplication::processEvents();
        QObject::connect(&button, &QPushButton::clicked, [this] {
            handlerRan = true;
            thread->AbortThread();
            // Records whether the method had already returned when AbortThread came back, which
            // shows that AbortThread waits for the worker.
            handlerSawReturn = methodReturned;
        });
    }
    TThreadMethod method() {
        return [this](void*) {
            // Polls Terminated, so the method ends after AbortThread asks for it, or when the time
            // limit passes.
            Await([this] { return thread->Terminated(); });
            methodReturned = true;
        };
    }
};

TEST(WaitThread, AButtonHandlerAbortsMsgWaitFor) {
    AbortScene scene;
    scene.thread = new TWaitThread(scene.method(), nullptr); // released by AbortThread
    Click(scene.button);
    // The queued click is handled inside this wait: the handler aborts the thread, and the wait
    // then throws in place of a normal return.
    EXPECT_THROW(scene.thread->MsgWaitFor(), EAbort);
    EXPECT_TRUE(scene.handlerRan);
    EXPECT_TRUE(scene.handlerSawReturn);
}

TEST(WaitThread, ExecuteAndWaitLetsAHandlerAbortThroughTheThreadVariable) {
    AbortScene scene;
    Click(scene.button);
    try {
        // Fills scene.thread before the wait handles the click, so the handler finds the thread to
        // abort.
        ExecuteAndWait(scene.thread, nullptr, scene.method());
        ADD_FAILURE() << "no EAbort";
    } catch (const EAbort& e) {
        EXPECT_EQ(e.ClassName(), "EAbort");
    }
    // The variable is cleared even when EAbort leaves the call, so no pointer to a released thread
    // remains.
    EXPECT_EQ(scene.thread, nullptr);
    EXPECT_TRUE(scene.handlerSawReturn);
}

TEST(WaitThread, ExecuteAndWaitClearsTheVariableAfterANormalEnd) {
    TWaitThread* thread = nullptr;
    TWaitThread* during = nullptr;
    int data = 5;
    ExecuteAndWait(thread, &data, [&](void* d) {
        // Copies the variable on the worker, proving it was already set while the method ran;
        // after the call it is null again.
        during = thread;
        *static_cast<int*>(d) = 6;
    });
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(data, 6);
}

} // namespace
