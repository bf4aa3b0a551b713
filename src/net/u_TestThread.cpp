/*
 * Sends one HEAD request on a worker thread and hands the outcome to pollers and, if assigned, to
 * an event on the main thread. BeforeRun creates the client, Run uses it and publishes the
 * outcome, and AfterRun destroys it. Terminating may come from another thread meanwhile, so
 * replacing, destroying and aborting the client share one mutex.
 */
#include "net/u_TestThread.h"

#include "net/UpdateServer.h"
#include "platform/http/HttpClient.h"

// In the order of TestResultT, whose values index this array.
const std::array<String, 4> TestResultTexts = {
    QStringLiteral("Geen test uitgevoerd"), QStringLiteral("Timeout"),
    QStringLiteral("Test voltooid"), QStringLiteral("Fout tijdens test")};

TestThreadT::TestThreadT() : TLoopThread(true) {}

TestThreadT::~TestThreadT() {
    // Waits here, while the client, mutex and texts the worker uses still exist.
    TerminateAndWaitFor();
}

void TestThreadT::BeforeRun() {
    TLoopThread::BeforeRun();
    FThreadStatus.store(ThreadStatusT::tsIdle, std::memory_order_release);
    auto client = std::make_unique<THttpClient>();
    ConfigureUpdateClient(*client);
    // Must follow ConfigureUpdateClient, which sets its own time-outs.
    client->setReadTimeout(FTimeout);
    // Without a limit an unanswered connection attempt would keep the program alive for minutes
    // after the core application has started.
    client->setConnectTimeout(FTimeout);
    std::lock_guard lock(httpMutex_);
    HTTP = std::move(client);
}

void TestThreadT::AfterRun() {
    {
        // Keeps the client from being destroyed while Terminating is calling Abort on it.
        std::lock_guard lock(httpMutex_);
        HTTP.reset();
    }
    TLoopThread::AfterRun();
}

// A request that drips its answer never reaches the read time-out; only an abort ends it.
void TestThreadT::Terminating() {
    std::lock_guard lock(httpMutex_);
    if (HTTP)
        HTTP->Abort();
}

void TestThreadT::Run() {
    FThreadStatus.store(ThreadStatusT::tsRunning, std::memory_order_release);
    TestResultT result = TestResultT::trNone;
    String text;
    // A plain String without a lock: readers are safe because it is last written before Publish
    // stores tsDone with release order.
    failureText_.clear();
    try {
        HTTP->Head(FURL);
        result = TestResultT::trOk;
        text = QStringLiteral("Internet is beschikbaar");
    } catch (const EHttpProtocolError& e) {
        result = TestResultT::trError;
        text = QStringLiteral("Kan webserver niet benaderen!");
        failureText_ = RequestFailure(FURL, e);
    } catch (const EHttpSocketError& e) {
        result = TestResultT::trError;
        text = QStringLiteral("Kan webserver niet benaderen!");
        failureText_ = RequestFailure(FURL, e);
    } catch (const Exception& e) {
        result = TestResultT::trError;
        text = QStringLiteral("Kan webserver niet benaderen! (") + e.Message() + u')';
        failureText_ = RequestFailure(FURL, e);
    } catch (const std::exception& e) {
        result = TestResultT::trError;
        text =
            QStringLiteral("Kan webserver niet benaderen! (") + String::fromUtf8(e.what()) + u')';
        failureText_ = RequestFailure(FURL, e);
    }
    try {
        DoTestResult(result, text);
    } catch (...) {
        // An exception from the event must not leave pollers waiting for tsDone, so the result is
        // published before it travels on.
        Publish(result);
        throw;
    }
    Publish(result);
}

// The result goes first: whoever sees tsDone also sees the final result.
void TestThreadT::Publish(TestResultT result) {
    FTestResult.store(result, std::memory_order_release);
    FThreadStatus.store(ThreadStatusT::tsDone, std::memory_order_release);
    Stop();
}

void TestThreadT::DoTestResult(TestResultT result, const String& message) {
    if (!FOnTestResult)
        return;
    // Plain fields suffice, as Synchronize keeps the worker waiting until the main thread has read
    // them.
    _result = result;
    _resultText = message;
    Synchronize([this] { SyncTestResult(); });
}

void TestThreadT::SyncTestResult() {
    FOnTestResult(this, _result, _resultText);
}
