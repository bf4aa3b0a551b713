#include "platform/gui/Application.h"

#include "platform/gui/Forms.h"
#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr unsigned WM_LOADER_START = 0x0496;
constexpr unsigned WM_SECOND = WM_USER + 1;

// A form that records the private messages it receives and runs a reaction to each.
class RecordingForm : public TForm {
public:
    std::vector<TMessage> received;
    std::function<void(const TMessage&)> react;

protected:
    void Dispatch(TMessage& message) override {
        received.push_back(message);
        if (react)
            react(message);
    }
};

// A thread that runs until `release` is set (or a generous bound passes) and tells whether it
// was released rather than timed out.
class GatedThread : public QThread {
public:
    std::atomic<bool> release{false};
    std::atomic<bool> released{false};

protected:
    void run() override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = release.load();
    }
};

TEST(Messages, LoaderStartTravelsAsUserEventPlus150) {
    EXPECT_EQ(gui::MessageEventType(WM_LOADER_START), QEvent::Type(QEvent::User + 150));
    EXPECT_EQ(gui::MessageEventType(WM_USER), QEvent::User);
    EXPECT_THROW(gui::MessageEventType(WM_USER - 1), ERangeError);
}

TEST(Messages, PostedMessageArrivesWithItsParametersInOrder) {
    RecordingForm form;
    gui::PostMessage(&form, WM_LOADER_START, 0, 0);
    gui::PostMessage(&form, WM_SECOND, 7, -3);
    EXPECT_TRUE(form.received.empty()) << "posting returns before the message is handled";
    Application->ProcessMessages();
    ASSERT_EQ(form.received.size(), 2u);
    EXPECT_EQ(form.received[0].Msg, WM_LOADER_START);
    EXPECT_EQ(form.received[0].WParam, 0u);
    EXPECT_EQ(form.received[1].Msg, WM_SECOND);
    EXPECT_EQ(form.received[1].WParam, 7u);
    EXPECT_EQ(form.received[1].LParam, -3);
}

TEST(Messages, MessageToADestroyedFormIsDropped) {
    auto form = std::make_unique<RecordingForm>();
    gui::PostMessage(form.get(), WM_LOADER_START, 0, 0);
    form.reset();
    Application->ProcessMessages(); // must not reach the freed form
}

TEST(WaitForThread, HandlesMessagesWhileTheThreadRuns) {
    GatedThread thread;
    RecordingForm form;
    form.react = [&](const TMessage&) { thread.release = true; };
    thread.start();
    gui::PostMessage(&form, WM_SECOND, 0, 0);
    gui::WaitForThread(thread);
    EXPECT_TRUE(thread.isFinished());
    EXPECT_TRUE(thread.released) << "the message that ends the thread was handled during the wait";
}

TEST(WaitForThread, ReturnsAtOnceForAFinishedThread) {
    GatedThread thread;
    thread.release = true;
    thread.start();
    thread.wait();
    gui::WaitForThread(thread);
    SUCCEED();
}

// The program's own loop: a close inside a handler that is still waiting ends the loop only
// after that handler returns. (Run happens once per program, as in the loader.)
TEST(Application, TerminateInsideAWaitingHandlerTakesEffectAfterIt) {
    RecordingForm form;
    GatedThread thread;
    bool handlerFinished = false;
    bool waitedAfterTerminate = false;
    form.react = [&](const TMessage& message) {
        if (message.Msg == WM_SECOND) {
            thread.release = true;
            return;
        }
        form.Close(); // the main form: ends the program, later
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(Application->Terminated());
        thread.start();
        gui::PostMessage(&form, WM_SECOND, 0, 0);
        gui::WaitForThread(thread);
        waitedAfterTerminate = thread.released;
        handlerFinished = true;
    };
    Application->setMainForm(&form);
    gui::PostMessage(&form, WM_LOADER_START, 0, 0);
    Application->Run();
    Application->setMainForm(nullptr);
    EXPECT_TRUE(waitedAfterTerminate);
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(form.isVisible()) << "closing the main form leaves it to the program's end";
}

struct PlatformCase {
    const char* display;
    const char* wayland;
    const char* chosen;
    const char* expected;
};

class SelectPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(SelectPlatform, ChoosesOffscreenOnlyWithoutADisplay) {
    const PlatformCase& c = GetParam();
    kolva::test::ScopedEnv display("DISPLAY", c.display);
    kolva::test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    kolva::test::ScopedEnv chosen("QT_QPA_PLATFORM", c.chosen);
    gui::SelectPlatform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Environments, SelectPlatform,
                         ::testing::Values(PlatformCase{"", "", "", "offscreen"},
                                           PlatformCase{"", "", "xcb", "offscreen"},
                                           PlatformCase{"", "", "wayland-egl", "offscreen"},
                                           PlatformCase{"", "", "vnc", "vnc"},
                                           PlatformCase{":0", "", "", ""},
                                           PlatformCase{"", "wayland-0", "", ""},
                                           PlatformCase{":0", "", "xcb", "xcb"}));

} // namespace
