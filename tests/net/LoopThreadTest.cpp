// The life of a loop thread: suspended until Start, BeforeRun, Run repeated until Stop,
// AfterRun; Synchronize onto the main thread, also while the main thread waits for it.

#include "net/LoopThread.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Drives loop threads through their life and checks the order of the hooks, how a failure ends the
// loop and how Synchronize reaches the main thread. RecordingThread logs each hook and stops
// itself after a given number of runs; SynchronizingThread gives it a Run that synchronizes twice.
// The log is shared by worker and test under a mutex, while the tests read the other results only
// after WaitFor.
class RecordingThread : public TLoopThread {
public:
    explicit RecordingThread(int runs, bool loop = true) : TLoopThread(loop), runs_(runs) {}
    // The worker must end here, while the log, the mutex and onRun that its hooks use still exist.
    ~RecordingThread() override { TerminateAndWaitFor(); }

    std::function<void()> onRun; // called in every Run, on the worker
    QStringList steps() {
        std::lock_guard lock(mutex_);
        return steps_;
    }

protected:
    void BeforeRun() override { record(QStringLiteral("BeforeRun")); }
    void Run() override {
        record(QStringLiteral("Run"));
        if (onRun)
            onRun();
        // With runs 3 the count goes 2, 1, 0 and the third Run stops the loop. An exception from
        // onRun leaves before the count.
        if (--runs_ == 0)
            Stop();
    }
    void AfterRun() override { record(QStringLiteral("AfterRun")); }

private:
    void record(const QString& step) {
        std::lock_guard lock(mutex_);
        steps_ << step;
    }
    int runs_;
    std::mutex mutex_;
    QStringList steps_;
};

bool OnMain() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(LoopThread, RunsBeforeRunThenRunUntilStoppedThenAfterRun) {
    RecordingThread thread(3);
    EXPECT_TRUE(thread.steps().isEmpty());
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.steps(), QStringList({"BeforeRun", "Run", "Run", "Run", "AfterRun"}));
    EXPECT_TRUE(thread.Stopped());
    EXPECT_FALSE(thread.FatalException());
}

TEST(LoopThread, WithoutLoopRunsOnce) {
    // Three runs are allowed, so the count never reaches Stop; the single Run comes from the loop
    // flag alone.
    RecordingThread thread(3, false);
    thread.Start();
    thread.Start(); // a second start changes nothing
    thread.WaitFor();
    EXPECT_EQ(thread.steps(), QStringList({"BeforeRun", "Run", "AfterRun"}));
}

TEST(LoopThread, ThreadNeverStartedEndsWithoutRunningAnything) {
    RecordingThread thread(1);
    // The destructor calls this a second time, so it must also return for a thread that has
    // already ended.
    thread.TerminateAndWaitFor();
    EXPECT_TRUE(thread.steps().isEmpty());
}

TEST(LoopThread, FailureInRunEndsTheThreadAndStillRunsAfterRun) {
    RecordingThread thread(5);
    // Run is logged before onRun throws, hence one "Run" out of the five allowed.
    thread.onRun = [] { throw Exception(QStringLiteral("mis")); };
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.steps(), QStringList({"BeforeRun", "Run", "AfterRun"}));
    ASSERT_TRUE(thread.FatalException());
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("mis"));
    }
}

class SynchronizingThread : public RecordingThread {
public:
    SynchronizingThread() : RecordingThread(1) {
        onRun = [this] {
            Synchronize([this] { ranOnMain = OnMain(); });
            try {
                // Thrown on the main thread, the exception must come back to the worker that waits
                // in Synchronize.
                Synchronize([] { throw Exception(QStringLiteral("in de handler")); });
            } catch (const Exception& e) {
                raisedHere = e.Message();
            }
            // Set last, so the polling test keeps processing events until both calls are served.
            done = true;
        };
    }
    bool ranOnMain = false;
    QString raisedHere;
    std::atomic<bool> done{false};
};

TEST(LoopThread, SynchronizeRunsOnTheMainThreadWhileItProcessesEvents) {
    SynchronizingThread thread;
    thread.Start();
    // Bounded to 10000 passes of at least 1 ms, about ten seconds, so the loop itself cannot spin
    // forever.
    for (int i = 0; i < 10000 && !thread.done; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    thread.WaitFor();
    EXPECT_TRUE(thread.ranOnMain);
    EXPECT_EQ(thread.raisedHere, QStringLiteral("in de handler"));
}

TEST(LoopThread, WaitForOnTheMainThreadServesSynchronize) {
    SynchronizingThread thread;
    thread.Start();
    thread.WaitFor(); // would hang if the worker's Synchronize needed the event loop
    EXPECT_TRUE(thread.ranOnMain);
    EXPECT_EQ(thread.raisedHere, QStringLiteral("in de handler"));
}

TEST(LoopThread, ThreadCannotWaitForItself) {
    RecordingThread thread(1);
    bool refused = false;
    // A thread waiting for its own end would never return, so WaitFor must throw. Catching it
    // inside Run lets the thread finish normally.
    thread.onRun = [&] {
        try {
            thread.WaitFor();
        } catch (const Exception&) {
            refused = true;
        }
    };
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(refused);
}

} // namespace
