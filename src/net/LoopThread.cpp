/*
 * Runs a derived class's steps on a std::thread and lets that worker borrow the main thread for
 * single calls. Execute performs the steps, keeps the first failure and announces the end under
 * mutex_. Synchronize publishes a request under the same mutex and sleeps on changed_ until it is
 * done; the request is served by a queued Qt event or by a main thread blocked in WaitFor,
 * whichever takes it first.
 */
#include "net/LoopThread.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

// Queued calls run in the thread their receiver belongs to. Moving the context object to the
// application's thread makes that the main one, even if this object is created elsewhere.
TLoopThread::TLoopThread(bool loop) : loop_(loop), mainContext_(std::make_unique<QObject>()) {
    if (const QCoreApplication* app = QCoreApplication::instance())
        mainContext_->moveToThread(app->thread());
}

TLoopThread::~TLoopThread() {
    TerminateAndWaitFor();
}

void TLoopThread::Start() {
    std::lock_guard lock(joinMutex_);
    if (!std::exchange(started_, true))
        thread_ = std::thread([this] { Execute(); });
}

void TLoopThread::Execute() {
    workerId_.store(std::this_thread::get_id(), std::memory_order_release);
    try {
        BeforeRun();
        while (!Stopped()) {
            Run();
            if (!Loop())
                break;
        }
    } catch (...) {
        fatal_ = std::current_exception();
    }
    // AfterRun is called even when an earlier step failed. Its own failure is kept only if there
    // was none before, so the original cause survives.
    try {
        AfterRun();
    } catch (...) {
        if (!fatal_)
            fatal_ = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void TLoopThread::WaitFor() {
    if (workerId_.load(std::memory_order_acquire) == std::this_thread::get_id())
        throw Exception(QStringLiteral("A thread cannot wait for itself"));
    // Held through the join, so two waiting threads cannot both join; the second finds the thread
    // no longer joinable and returns.
    std::lock_guard join(joinMutex_);
    if (!thread_.joinable())
        return;
    if (OnMainThread()) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return finished_ || pending_ != nullptr; });
            if (finished_)
                break;
            // RunPendingSynchronize locks mutex_ itself, and the worker needs it to go on.
            lock.unlock();
            RunPendingSynchronize();
            lock.lock();
        }
    }
    thread_.join();
}

void TLoopThread::TerminateAndWaitFor() {
    Terminate();
    WaitFor();
}

void TLoopThread::Synchronize(const std::function<void()>& method) {
    if (OnMainThread()) {
        method();
        return;
    }
    if (QCoreApplication::instance() == nullptr)
        throw Exception(QStringLiteral("Synchronize needs an application object"));
    std::unique_lock lock(mutex_);
    // A pointer to the caller's function is enough, since this call does not return before the
    // method has run.
    pending_ = &method;
    pendingDone_ = false;
    pendingError_ = nullptr;
    QMetaObject::invokeMethod(
        mainContext_.get(), [this] { RunPendingSynchronize(); }, Qt::QueuedConnection);
    changed_.notify_all(); // a WaitFor on the main thread runs it too
    changed_.wait(lock, [this] { return pendingDone_; });
    if (std::exception_ptr error = std::exchange(pendingError_, nullptr))
        std::rethrow_exception(error);
}

void TLoopThread::RunPendingSynchronize() {
    std::unique_lock lock(mutex_);
    // Taken by whichever comes first, the queued call or a waiting WaitFor; the other finds
    // nothing left to do, as does a nested call from inside the method.
    const std::function<void()>* method = std::exchange(pending_, nullptr);
    if (method == nullptr)
        return;
    lock.unlock();
    std::exception_ptr error;
    try {
        (*method)();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    pendingError_ = error;
    pendingDone_ = true;
    changed_.notify_all();
}
