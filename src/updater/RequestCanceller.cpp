/*
 * Passes a cancel on to the registered HTTP client; registering and cancelling take the same
 * mutex, so whichever comes second sees what the first left behind.
 */
#include "updater/RequestCanceller.h"

#include "platform/http/HttpClient.h"

TRequestCanceller::Registration::Registration(TRequestCanceller& canceller, THttpClient& client)
    : canceller_(canceller) {
    const std::lock_guard lock(canceller_.mutex_);
    canceller_.active_ = &client;
    if (canceller_.Cancelled())
        client.Abort();
}

TRequestCanceller::Registration::~Registration() {
    const std::lock_guard lock(canceller_.mutex_);
    canceller_.active_ = nullptr;
}

void TRequestCanceller::Cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_.store(true, std::memory_order_release);
    if (active_ != nullptr)
        active_->Abort();
}
