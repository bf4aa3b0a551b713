#pragma once
// TRequestCanceller: lets a user's stop reach the HTTP request of a component check that is in
// progress, whichever thread makes it. A check makes one request at a time, on the main thread
// or on its download thread.

#include <atomic>
#include <mutex>

class THttpClient;

class TRequestCanceller {
public:
    // Keeps `client` registered as the request in progress while it lives. A client registered
    // after Cancel fails its next call at once.
    class Registration {
    public:
        Registration(TRequestCanceller& canceller, THttpClient& client);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        TRequestCanceller& canceller_;
    };

    // Aborts the request in progress and every later one. Any thread; never blocks for long.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    THttpClient* active_ = nullptr;
    std::atomic<bool> cancelled_{false};
};
