/*
 * Runs a method on a QThread and offers waits that block or keep handling events. A Worker calls
 * Execute and keeps what escapes it; its finished signal is queued to the creating thread, where
 * Finished notifies and, if asked, releases the object. Synchronize works the other way, through
 * an object that lives on the main thread. TWaitThread adds a wait that can be aborted while it is
 * still on the stack.
 */
#include "updater/WaitThreads.h"

#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace {

constexpr int kSynchronizePollMs = 10;

// Without an application object no thread counts as the main one, so WaitFor then blocks plainly.
bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

class TSimpleThread::Worker : public QThread {
public:
    explicit Worker(TSimpleThread& owner) : owner_(owner) {}

protected:
    void run() override {
        try {
            owner_.Execute();
        } catch (...) {
            // Kept as the thread's fatal failure; no other thread sees it raised.
            owner_.fatal_ = std::current_exception();
        }
    }

private:
    TSimpleThread& owner_;
};

TSimpleThread::TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, void* _Data)
    : TSimpleThread(std::move(_Action), _CreateSuspended, false, TThreadNotifyEvent(), _Data) {}

TSimpleThread::TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, bool _FreeOnTerminate,
                             void* _Data)
    : TSimpleThread(std::move(_Action), _CreateSuspended, _FreeOnTerminate, TThreadNotifyEvent(),
                    _Data) {}

TSimpleThread::TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, bool _FreeOnTerminate,
                             TThreadNotifyEvent _OnTerminate, void* _Data)
    : ThreadMethod(std::move(_Action)), Data(_Data), worker_(std::make_unique<Worker>(*this)),
      syncContext_(std::make_unique<QObject>()), freeOnTerminate_(_FreeOnTerminate),
      onTerminate_(std::move(_OnTerminate)) {
    if (const QCoreApplication* app = QCoreApplication::instance())
        syncContext_->moveToThread(app->thread());
    // Queued to this object's thread: the notification runs where the thread was created.
    connect(
        worker_.get(), &QThread::finished, this, [this] { Finished(); }, Qt::QueuedConnection);
    // Started after the connect, so that a method that returns at once still has its end reported.
    if (!_CreateSuspended)
        Resume();
}

TSimpleThread::~TSimpleThread() {
    if (worker_->isRunning()) {
        Terminate();
        WaitFor();
    }
}

void TSimpleThread::Resume() {
    // The exchange lets one caller through, so a later Resume cannot run the method again once the
    // worker has finished.
    if (!started_.exchange(true))
        worker_->start();
}

void TSimpleThread::Terminate() {
    terminated_.store(true);
}

bool TSimpleThread::Terminated() const {
    return terminated_.load();
}

QThread* TSimpleThread::Handle() const {
    return worker_.get();
}

void TSimpleThread::Execute() {
    if (ThreadMethod)
        ThreadMethod(Data);
}

void TSimpleThread::Finished() {
    // The handler runs before the release and can still use the object; freeOnTerminate_ is read
    // after it, so the handler may change that too.
    if (onTerminate_)
        onTerminate_(this);
    if (freeOnTerminate_)
        deleteLater();
}

void TSimpleThread::WaitFor() {
    if (!OnMainThread()) {
        worker_->wait();
        return;
    }
    // Only this thread's Synchronize calls are let through; everything else keeps waiting.
    while (!worker_->wait(QDeadlineTimer(kSynchronizePollMs)))
        QCoreApplication::sendPostedEvents(syncContext_.get(), QEvent::MetaCall);
}

void TSimpleThread::AbortThread() {
    Terminate();
    WaitFor();
    delete this; // the thread object's life ends here, as with FreeOnTerminate
}

void TSimpleThread::Synchronize(const std::function<void()>& method) {
    if (QCoreApplication::instance() == nullptr)
        throw Exception(QStringLiteral("Synchronize needs an application object"));
    // A blocking queued call to one's own thread would deadlock, so the method is called directly.
    if (OnMainThread()) {
        method();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        syncContext_.get(),
        [&] {
            // The exception must not escape into the main thread's event handling, so it is
            // carried back in error. The captured references stay valid because the caller blocks
            // until this has run.
            try {
                method();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

TWaitThread::TWaitThread(TThreadMethod _Action, void* _Data)
    : TSimpleThread(std::move(_Action), true, _Data) {}

void TWaitThread::WaitFor() {
    InternalWaitFor(false);
}

void TWaitThread::MsgWaitFor() {
    InternalWaitFor(true);
}

void TWaitThread::AbortThread() {
    // Set before the base call, which deletes this object and AbortFlag with it. The flag pointed
    // to lives on the stack of InternalWaitFor and is still there afterwards.
    if (AbortFlag != nullptr)
        AbortFlag->store(true);
    TSimpleThread::AbortThread();
}

void TWaitThread::InternalWaitFor(bool processMessages) {
    std::atomic<bool> aborted{false};
    AbortFlag = &aborted;
    // Started only once AbortFlag is in place, so an abort during the run finds the flag.
    Resume();
    if (processMessages)
        MsgWaitForHandle(Handle());
    else
        TSimpleThread::WaitFor();
    // An abort has released this object: from here on only the local flag may be touched.
    if (aborted.load())
        throw EAbort(QStringLiteral("Operation aborted"));
    AbortFlag = nullptr;
}

void MsgWaitForHandle(QThread* Handle) {
    if (Handle == nullptr)
        return;
    QEventLoop loop;
    // Queued, so that an end between the check below and exec still stops the loop; a quit made
    // before exec would be lost.
    QObject::connect(Handle, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(Handle, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Checked after connecting, so that an end in between cannot be missed.
    if (Handle->isFinished())
        return;
    loop.exec(QEventLoop::AllEvents);
}

void ExecuteAndWait(TWaitThread*& Thread, void* Data, TThreadMethod Action) {
    // Releases the thread object after a normal wait; after EAbort the object is already deleted,
    // and release() prevents a second delete.
    auto owned = std::make_unique<TWaitThread>(std::move(Action), Data);
    Thread = owned.get();
    try {
        owned->MsgWaitFor();
    } catch (const EAbort&) {
        (void)owned.release(); // AbortThread has released it already
        Thread = nullptr;
        throw;
    }
    Thread = nullptr;
}
