/*
 * Tries an xcb connection on a detached thread and waits for its verdict no longer than the
 * caller's bound.
 */
#include "platform/gui/DisplayProbe.h"

#include <future>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

namespace gui {

bool XDisplayAnswers(const QByteArray& display, std::chrono::milliseconds bound) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    // The thread holds its own copies of the promise and the name, since it may outlive this call.
    std::thread([answer, display] {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        const bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        answer->set_value(ok);
    }).detach();
    return answered.wait_for(bound) == std::future_status::ready && answered.get();
}

} // namespace gui
