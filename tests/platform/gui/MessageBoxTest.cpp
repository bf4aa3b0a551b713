/*
 * Checks the message box along its two routes: an installed handler that receives the call and
 * supplies the answer, and the headless fallback that writes to standard error and answers with
 * the default button. The handler is shared by the whole program, so tests install theirs through
 * a scoped object that puts the earlier one back.
 */
#include "platform/gui/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// Installs a handler for the lifetime of the object.
class ScopedHandler {
public:
    // Keeps the handler it replaces, so nested objects restore in reverse order of installation.
    explicit ScopedHandler(gui::TMessageBoxHandler h)
        : previous_(gui::SetMessageBoxHandler(std::move(h))) {}
    ~ScopedHandler() { gui::SetMessageBoxHandler(std::move(previous_)); }

private:
    gui::TMessageBoxHandler previous_;
};

TEST(MessageBox, AnInstalledHandlerSeesTheCallAndAnswersIt) {
    // Declared before the handler, which refers to them, so they outlive it.
    String text, caption;
    unsigned flags = 0;
    ScopedHandler handler([&](const String& t, const String& c, unsigned f) {
        text = t;
        caption = c;
        flags = f;
        return IDNO;
    });
    EXPECT_EQ(gui::MessageBox(QStringLiteral("Melding: x (Exception)"),
                              QStringLiteral("Fout bij uitvoeren!"), 0x50010),
              IDNO);
    EXPECT_EQ(text, u"Melding: x (Exception)");
    EXPECT_EQ(caption, u"Fout bij uitvoeren!");
    // 0x50010 is the sum of 0x10 for the stop icon, 0x10000 for the foreground and 0x40000 for
    // topmost; `MB_OK` is zero.
    EXPECT_EQ(flags, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | MB_TOPMOST);
}

TEST(MessageBox, SetHandlerReturnsTheOneItReplaces) {
    ScopedHandler first([](const String&, const String&, unsigned) { return 11; });
    gui::TMessageBoxHandler previous =
        gui::SetMessageBoxHandler([](const String&, const String&, unsigned) { return 22; });
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous({}, {}, 0), 11);
    EXPECT_EQ(gui::MessageBox({}, {}, 0), 22);
    // Handing the first handler back makes it answer again, and leaves it in place for `first` to
    // replace when the test ends.
    gui::SetMessageBoxHandler(std::move(previous));
    EXPECT_EQ(gui::MessageBox({}, {}, 0), 11);
}

struct HeadlessCase {
    unsigned flags;
    int answer;
};

class HeadlessBox : public ::testing::TestWithParam<HeadlessCase> {};

// The test program runs on the offscreen platform: no screen, so the box writes and returns.
TEST_P(HeadlessBox, WritesCaptionAndTextAndAnswersTheDefaultButton) {
    ::testing::internal::CaptureStderr();
    const int answer = gui::MessageBox(QStringLiteral("Kan KolvaCore.exe niet vinden!"),
                                       QStringLiteral("Fout bij uitvoeren!"), GetParam().flags);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(written, "Fout bij uitvoeren!\nKan KolvaCore.exe niet vinden!\n");
}

// The second default button of Yes/No is No. Where the flags name a third button but the box has
// only two, as in the last case, the answer falls back to the first.
INSTANTIATE_TEST_SUITE_P(Buttons, HeadlessBox,
                         ::testing::Values(HeadlessCase{0x50010, IDOK},
                                           HeadlessCase{MB_YESNO, IDYES},
                                           HeadlessCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                           HeadlessCase{MB_OKCANCEL | MB_DEFBUTTON3, IDOK}));

} // namespace
