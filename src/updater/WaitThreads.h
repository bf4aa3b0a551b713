#pragma once
// WaitThreads: one method of an object run on a worker thread, with one untyped data pointer.
// TSimpleThread runs it and is forgotten; TWaitThread adds a wait that blocks plainly or keeps
// the caller's window messages flowing, and that a message handler may abort.

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// A bound method that takes the thread's data pointer.
using TThreadMethod = std::function<void(void* Data)>;
// Run on the creating thread once a thread has finished; the argument is the thread object.
using TThreadNotifyEvent = std::function<void(class TSimpleThread* Sender)>;

class TSimpleThread : public QObject {
public:
    // The three CreateSimple forms. The method and data are in place before the thread exists,
    // so a thread created running sees them. A class deriving from TSimpleThread that
    // overrides Execute must create its threads suspended and Resume them itself.
    TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, void* _Data);
    TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, bool _FreeOnTerminate,
                  TThreadNotifyEvent _OnTerminate, void* _Data);
    TSimpleThread(TThreadMethod _Action, bool _CreateSuspended, bool _FreeOnTerminate, void* _Data);
    // Asks a running thread to terminate and waits for its method to return.
    ~TSimpleThread() override;

    // Starts a suspended thread; does nothing once started.
    void Resume();
    // Sets Terminated; the method is not interrupted, it may test Terminated to end early.
    void Terminate();
    bool Terminated() const;
    // True: the object releases itself (through the creating thread's event loop) once its
    // method has returned; do not use it after it has started.
    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void setFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    // Run on the creating thread when the thread has finished, before a FreeOnTerminate release.
    void setOnTerminate(TThreadNotifyEvent event) { onTerminate_ = std::move(event); }

    // Blocks until the method has returned, handling no messages. On the application's main
    // thread it runs this thread's Synchronize calls meanwhile, so they cannot hang it.
    void WaitFor();
    // Terminate, WaitFor, and release the object: it must not be used afterwards (nor held by
    // an owner that would release it again).
    virtual void AbortThread();

    // Runs `method` on the application's main thread and waits until it has run; what it
    // raises is raised here. On the main thread itself it runs at once.
    void Synchronize(const std::function<void()>& method);

    // The failure that escaped the method and ended the thread; null when none. It is raised in
    // no other thread. Read it once the thread has finished.
    std::exception_ptr FatalException() const { return fatal_; }
    // The waitable handle of the thread, for MsgWaitForHandle.
    QThread* Handle() const;

protected:
    // Calls ThreadMethod(Data) once on the worker thread.
    virtual void Execute();

    TThreadMethod ThreadMethod;
    void* Data;

private:
    class Worker;
    void Finished();

    std::unique_ptr<Worker> worker_;
    std::unique_ptr<QObject> syncContext_; // receives Synchronize calls on the main thread
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    bool freeOnTerminate_ = false;
    TThreadNotifyEvent onTerminate_;
    std::exception_ptr fatal_;
};

class TWaitThread : public TSimpleThread {
public:
    // CreateWait: always suspended, no abort flag.
    TWaitThread(TThreadMethod _Action, void* _Data);

    // Start the thread and wait for it: WaitFor blocks and handles nothing, MsgWaitFor keeps
    // handling the calling thread's messages. Both raise EAbort when AbortThread ended the
    // wait; the object is then gone. A wait is made once.
    void WaitFor();
    void MsgWaitFor();
    // Marks the wait in progress as aborted, then ends the thread as TSimpleThread does.
    void AbortThread() override;

private:
    void InternalWaitFor(bool processMessages);

    std::atomic<bool>* AbortFlag = nullptr;
};

// Waits for the thread behind `Handle` to finish while handling the calling thread's messages
// (the window keeps repainting, handlers run). Also ends when the thread object is destroyed
// meanwhile, for example by AbortThread in a handler.
void MsgWaitForHandle(QThread* Handle);

// Creates a TWaitThread for `Action` and `Data`, makes it reachable through `Thread` (so that
// handlers can abort it) and waits with MsgWaitFor. `Thread` is cleared when the wait has
// ended, also when it raises EAbort; the thread object is released.
void ExecuteAndWait(TWaitThread*& Thread, void* Data, TThreadMethod Action);
