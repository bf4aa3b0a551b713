#include "platform/gui/Application.h"

#include "platform/gui/DisplayProbe.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Exception.h"
#include "support/TestEnvironment.h"
#include "support/XvfbDisplay.h"

#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    const char* display; // "xvfb" names a real X server started for the case
    const char* wayland;
    const char* chosen;
    const char* expected;
    bool unreachable;
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << "DISPLAY=" << c.display << " WAYLAND_DISPLAY=" << c.wayland
        << " QT_QPA_PLATFORM=" << c.chosen;
}

class SelectPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(SelectPlatform, ChoosesOffscreenWithoutADisplayThatAnswers) {
    const PlatformCase& c = GetParam();
    std::optional<kolva::test::XvfbDisplay> xvfb;
    QByteArray display = c.display;
    if (display == "xvfb") {
        xvfb.emplace();
        if (!xvfb->available())
            GTEST_SKIP() << "no Xvfb here";
        display = xvfb->display();
    }
    kolva::test::ScopedEnv displayEnv("DISPLAY", display);
    kolva::test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    kolva::test::ScopedEnv chosen("QT_QPA_PLATFORM", c.chosen);
    const gui::TPlatformChoice choice = gui::SelectPlatform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected));
    EXPECT_EQ(choice.displayUnreachable, c.unreachable);
    if (c.unreachable) {
        EXPECT_EQ(choice.display, display);
    }
}

// Nothing listens on display :4321; Wayland is left to Qt.
INSTANTIATE_TEST_SUITE_P(Environments, SelectPlatform,
                         ::testing::Values(PlatformCase{"", "", "", "offscreen", false},
                                           PlatformCase{"", "", "xcb", "offscreen", false},
                                           PlatformCase{"", "", "wayland-egl", "offscreen", false},
                                           PlatformCase{"", "", "vnc", "vnc", false},
                                           PlatformCase{":4321", "", "vnc", "vnc", false},
                                           PlatformCase{"", "wayland-0", "", "", false},
                                           PlatformCase{":4321", "wayland-0", "", "", false},
                                           PlatformCase{":4321", "", "", "offscreen", true},
                                           PlatformCase{":4321", "", "xcb", "offscreen", true},
                                           PlatformCase{"xvfb", "", "", "", false},
                                           PlatformCase{"xvfb", "", "xcb", "xcb", false}));

// A server that takes the connection and never answers the handshake is given up on within the
// bound: the program then runs without a window instead of waiting for good.
TEST(SelectPlatformProbe, ADisplayThatNeverAnswersCountsAsAbsent) {
    // Listens without ever accepting: the kernel completes the connection all the same.
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    if (port < 6000)
        GTEST_SKIP() << "the port lies below the X range";
    const QByteArray display = "127.0.0.1:" + QByteArray::number(port - 6000);
    EXPECT_FALSE(gui::XDisplayAnswers(display, std::chrono::milliseconds(300)));
    close(silent);
}

} // namespace
