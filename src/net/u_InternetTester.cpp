/*
 * Turns the asynchronous request of a worker thread into one blocking answer. The constructor
 * gives the worker its address and time limit, Test starts it and polls its published status
 * against the tick counter, and FailureText later explains the stored result_.
 */
#include "net/u_InternetTester.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

InternetTesterT::InternetTesterT(QObject* owner)
    : TComponent(owner), FTestThread(std::make_unique<TestThreadT>()) {
    FTestThread->setURL(UpdateServerBase() + QStringLiteral("/software/versie.txt"));
    FTestThread->setTimeout(TimeoutMs);
}

InternetTesterT::~InternetTesterT() {
    FTestThread->TerminateAndWaitFor();
}

TestResultaatT InternetTesterT::Test() {
    const quint32 start = tickSource_();
    FTestThread->Start();
    // A negative limit becomes 0; cast directly, -1 would turn into 4294967295 ms.
    const quint32 limit = quint32(qMax(0, FTestThread->Timeout()));
    bool timedOut = false;
    while (FTestThread->ThreadStatus() < ThreadStatusT::tsDone && !timedOut) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Judged after the sleep, so a thread that finishes during the last sleep still counts as
        // timed out once the limit is reached.
        timedOut = net::ElapsedTicks(start, tickSource_()) >= limit;
    }
    // After a time-out this aborts the request still in flight.
    FTestThread->Stop();
    if (FTestThread->ThreadResult() == TestResultT::trOk && !timedOut)
        result_ = TestResultaatT::trBeschikbaar;
    else if (timedOut)
        result_ = TestResultaatT::trTimeout;
    else
        result_ = TestResultaatT::trNietBeschikbaar;
    return result_;
}

String InternetTesterT::FailureText() const {
    const String& url = FTestThread->URL();
    switch (result_) {
    case TestResultaatT::trBeschikbaar:
        break;
    case TestResultaatT::trTimeout:
        // The thread may still be busy with its request: only what is known here is told.
        return url +
               QStringLiteral(": geen antwoord binnen %1 seconden; ")
                   .arg(FTestThread->Timeout() / 1000) +
               ProxyInUse(url);
    case TestResultaatT::trNietBeschikbaar:
        return url + QStringLiteral(": ") + FTestThread->FailureText();
    }
    return String();
}
