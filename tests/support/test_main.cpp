// One main for every test program: an application object on the offscreen platform, so that
// widgets, event loops and timers behave as in the program, with no display needed. The tests
// talk to servers of their own on 127.0.0.1, so a proxy of the developer's shell must not
// intercept them; a test that wants one sets it itself.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"})
        qunsetenv(proxy);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
