#pragma once
// TestThreadT: a worker that sends one HTTP HEAD request to URL and reports whether the web
// server answered. It publishes its status and result for other threads to poll, and can also
// report through an event delivered on the main thread. It never decides on a time-out itself,
// but stopping it (Stop, Terminate) aborts the request in flight, which then ends as a failed test.

#include "net/LoopThread.h"
#include "platform/rtl/String.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class THttpClient;

enum class TestResultT : quint8 { trNone, trTimeout, trOk, trError };
enum class ThreadStatusT : quint8 { tsIdle, tsRunning, tsDone };

// The display texts of TestResultT, indexed by the result: "Geen test uitgevoerd", "Timeout",
// "Test voltooid", "Fout tijdens test".
extern const std::array<String, 4> TestResultTexts;

class TestThreadT;
// Sender, result and the text that goes with it ("Internet is beschikbaar", ...).
using TestResultEventT = std::function<void(TestThreadT*, TestResultT, const String&)>;

class TestThreadT final : public TLoopThread {
public:
    // Suspended, status tsIdle, result trNone, Timeout 5000 ms, URL empty, no event.
    TestThreadT();
    // Requests termination, which aborts a request in flight, and waits for the worker to end.
    ~TestThreadT() override;

    // Set these before Start; they are not to change while the thread runs.
    const String& URL() const { return FURL; }
    void setURL(const String& url) { FURL = url; }
    // The HTTP read time-out in ms; the connection attempt gets the same limit. The request goes
    // through the update server's proxy (ConfigureUpdateClient).
    int Timeout() const { return FTimeout; }
    void setTimeout(int ms) { FTimeout = ms; }
    // Optional; when assigned, the worker waits until it has run on the main thread.
    const TestResultEventT& OnTestResult() const { return FOnTestResult; }
    void setOnTestResult(TestResultEventT event) { FOnTestResult = std::move(event); }

    // Readable from any thread at any time. Once ThreadStatus is tsDone, ThreadResult is final
    // (trOk or trError).
    ThreadStatusT ThreadStatus() const { return FThreadStatus.load(std::memory_order_acquire); }
    TestResultT ThreadResult() const { return FTestResult.load(std::memory_order_acquire); }
    // Why the request failed, in Dutch (RequestFailure): empty unless ThreadResult is trError.
    // Read it only once ThreadStatus is tsDone.
    const String& FailureText() const { return failureText_; }

protected:
    void AfterRun() override;
    void BeforeRun() override;
    void Run() override;
    void Terminating() override;

private:
    void DoTestResult(TestResultT result, const String& message);
    void SyncTestResult();
    void Publish(TestResultT result);

    TestResultT _result = TestResultT::trNone; // handed to the event
    String _resultText;
    String failureText_;               // written before the status turns tsDone
    std::mutex httpMutex_;             // guards HTTP itself against a Terminating elsewhere
    std::unique_ptr<THttpClient> HTTP; // exists between BeforeRun and AfterRun
    std::atomic<ThreadStatusT> FThreadStatus{ThreadStatusT::tsIdle};
    std::atomic<TestResultT> FTestResult{TestResultT::trNone};
    TestResultEventT FOnTestResult;
    int FTimeout = 5000;
    String FURL;

    static_assert(sizeof(FThreadStatus) == 1 && std::atomic<ThreadStatusT>::is_always_lock_free);
    static_assert(sizeof(FTestResult) == 1 && std::atomic<TestResultT>::is_always_lock_free);
};
