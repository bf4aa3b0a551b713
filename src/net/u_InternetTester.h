#pragma once
// InternetTesterT: answers within a bounded time whether the update web server can be reached.
// Test runs one TestThreadT against the server's version file and polls it on the calling
// thread, processing the application's events meanwhile, so a window on that thread stays
// responsive (its handlers may run inside Test).

#include "net/UpdateServer.h"
#include "net/u_TestThread.h"
#include "platform/os/TickCount.h"
#include "platform/rtl/Component.h"

#include <functional>
#include <memory>

enum class TestResultaatT {
    trNietBeschikbaar, // the server did not answer successfully in time
    trTimeout,         // the time limit passed before the test thread finished
    trBeschikbaar,     // the server answered the request successfully in time
};

namespace net {

// The system's millisecond tick counter: 32 bits, wrapping about every 49.7 days.
using os::TickCount;

// Milliseconds from `start` to `now` as an unsigned 32-bit difference, right across a wrap of
// the counter.
constexpr quint32 ElapsedTicks(quint32 start, quint32 now) {
    return now - start;
}

} // namespace net

class InternetTesterT : public TComponent {
    Q_OBJECT
    Q_CLASSINFO("Unit", "u_InternetTester")
public:
    // The wait limit of Test and the read time-out of its request.
    static constexpr int TimeoutMs = UpdateServerTimeoutMs;

    // Owned by `owner`, which destroys it. Creates the suspended test thread for
    // UpdateServerBase() + "/software/versie.txt" with Timeout 15000 ms.
    explicit InternetTesterT(QObject* owner);
    // Requests termination, which aborts a request still in flight, and waits until the worker
    // has ended.
    ~InternetTesterT() override;

    // Starts the thread and polls it every 5 ms until it is done or Timeout ms have passed by
    // the tick counter: trBeschikbaar only for trOk in time. Call it once per tester. Raises
    // nothing for network trouble.
    TestResultaatT Test();

    // Why Test did not answer trBeschikbaar, in Dutch, for the log: the address, then the status
    // or transport cause and the proxy in use (see RequestFailure). Empty before Test and after
    // trBeschikbaar.
    String FailureText() const;

    // The thread Test runs; its URL and Timeout may be changed before Test.
    TestThreadT& TestThread() { return *FTestThread; }
    const TestThreadT& TestThread() const { return *FTestThread; }

    // Replaces the tick counter that Test measures with (net::TickCount by default).
    void setTickSource(std::function<quint32()> source) { tickSource_ = std::move(source); }

private:
    std::unique_ptr<TestThreadT> FTestThread;
    std::function<quint32()> tickSource_ = &net::TickCount;
    TestResultaatT result_ = TestResultaatT::trBeschikbaar; // of the last Test
};
