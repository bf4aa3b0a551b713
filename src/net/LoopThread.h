#pragma once
// TLoopThread: a worker thread object with a fixed life. It is created suspended; Start runs,
// on a new thread, BeforeRun once, then Run again and again until the thread is stopped (or
// once, without Loop), then AfterRun once, and the thread ends. Stop ends the repetition by
// requesting termination; the Run in progress is interrupted only where the derived class cuts
// it short in Terminating.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

class TLoopThread {
public:
    // Suspended: nothing runs before Start. `loop` false calls Run only once.
    explicit TLoopThread(bool loop = true);
    // Requests termination and waits for the thread. A derived class whose steps use its own
    // members must do so in its own destructor already, before those members go.
    virtual ~TLoopThread();
    TLoopThread(const TLoopThread&) = delete;
    TLoopThread& operator=(const TLoopThread&) = delete;

    // Starts the thread; later calls do nothing.
    void Start();
    // Ends the repetition of Run: the thread completes the current Run, calls AfterRun and ends.
    void Stop() { Terminate(); }
    void Terminate() {
        terminated_.store(true, std::memory_order_release);
        Terminating();
    }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    bool Stopped() const { return Terminated(); }
    bool Loop() const { return loop_.load(std::memory_order_acquire); }
    void setLoop(bool loop) { loop_.store(loop, std::memory_order_release); }

    // Waits until the thread has ended; returns at once for a thread never started. Called on
    // the application's main thread it runs this thread's Synchronize calls meanwhile, so a
    // worker waiting for the main thread cannot hang the wait. Raises Exception when called by
    // the thread itself.
    void WaitFor();
    void TerminateAndWaitFor();

    // The failure that escaped BeforeRun, Run or AfterRun and ended the thread; null when none.
    // Read it after WaitFor.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void BeforeRun() {}
    virtual void Run() = 0;
    virtual void AfterRun() {}
    // Called on the requesting thread by every Stop and Terminate, so that a Run waiting on the
    // outside world can be cut short. Runs on any thread, also before Start and after the end.
    // The base's own destructor requests termination without it.
    virtual void Terminating() {}

    // Runs `method` on the application's main thread and waits until it has run there; what it
    // raises is raised here again. On the main thread itself the method runs at once. The main
    // thread must process its events (or be inside WaitFor) for the call to return.
    void Synchronize(const std::function<void()>& method);

private:
    void Execute();
    void RunPendingSynchronize();

    std::atomic<bool> terminated_{false};
    std::atomic<bool> loop_;
    std::exception_ptr fatal_;
    std::unique_ptr<QObject> mainContext_; // receives the Synchronize requests on the main thread
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* pending_ = nullptr;
    bool pendingDone_ = false;
    std::exception_ptr pendingError_;
    bool finished_ = false;
    std::mutex joinMutex_; // guards started_ and thread_
    bool started_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> workerId_{};
};
