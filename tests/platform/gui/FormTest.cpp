/*
 * Checks the window behaviour of a form: its border and task-bar flags, centring, snapping to
 * screen edges and closing. Expected positions are computed from the screen the form is on, so the
 * tests do not depend on a particular resolution. The first test changes the shared `Application`
 * and restores it before its form goes away.
 */
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QScreen>
#include <gtest/gtest.h>

namespace {

QRect workArea(const TForm& form) {
    return form.screen()->availableGeometry();
}

TEST(Form, BorderlessWindowWithoutATaskBarButtonAsMainForm) {
    TForm form;
    form.setBorderStyle(TFormBorderStyle::bsNone);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowType(), Qt::Window);

    // The task-bar setting takes effect on the window type once the form becomes the main form;
    // the frameless flag must survive that change.
    Application->setMainFormOnTaskBar(false);
    Application->setMainForm(&form);
    EXPECT_EQ(form.windowType(), Qt::Tool) << "a tool window has no task-bar button";
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    Application->setMainForm(nullptr);
    Application->setMainFormOnTaskBar(true);
    EXPECT_EQ(form.windowType(), Qt::Window);
}

TEST(Form, CentredOnTheScreenWhenShown) {
    TForm form;
    form.setBorderStyle(TFormBorderStyle::bsNone);
    form.resize(365, 95);
    form.setPosition(TPosition::poScreenCenter);
    form.show();
    // Centring uses the whole screen, not the work area. On a screen 800 wide, Left would be (800
    // - 365) / 2 = 217, rounded down.
    const QRect screen = form.screen()->geometry();
    EXPECT_EQ(form.Left(), screen.x() + (screen.width() - 365) / 2);
    EXPECT_EQ(form.Top(), screen.y() + (screen.height() - 95) / 2);
}

struct SnapCase {
    int dx, dy; // offset from the work area's top left, or from its bottom right if < 0
    bool fromFarEdge;
    int expectedDx, expectedDy;
};

class ScreenSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(ScreenSnap, MovesNearAnEdgeLandOnIt) {
    const SnapCase& c = GetParam();
    TForm form;
    form.setBorderStyle(TFormBorderStyle::bsNone);
    form.resize(100, 50);
    form.setScreenSnap(true);
    form.show();
    const QRect area = workArea(form);
    // `QRect::right()` is the last pixel inside, hence the + 1. For an area from 0 to 799 the
    // origin is 800 - 100 = 700, where the form touches the edge exactly.
    const QPoint origin =
        c.fromFarEdge ? QPoint(area.right() + 1 - 100, area.bottom() + 1 - 50) : area.topLeft();
    form.move(origin + QPoint(c.dx, c.dy));
    EXPECT_EQ(form.pos(), origin + QPoint(c.expectedDx, c.expectedDy));
}

// Each axis snaps by itself: offsets up to 9 pixels in these cases land on the edge, while 30
// stays as it is.
INSTANTIATE_TEST_SUITE_P(Edges, ScreenSnap,
                         ::testing::Values(SnapCase{5, 200, false, 0, 200},
                                           SnapCase{200, 9, false, 200, 0},
                                           SnapCase{-4, -300, true, 0, -300},
                                           SnapCase{-3, -6, true, 0, 0},
                                           SnapCase{30, 200, false, 30, 200}));

TEST(Form, SnapIsOffByDefault) {
    TForm form;
    form.resize(100, 50);
    form.show();
    // Four pixels from the edge is close enough to snap if snapping were on.
    const QPoint near = workArea(form).topLeft() + QPoint(4, 300);
    form.move(near);
    EXPECT_EQ(form.pos(), near);
}

TEST(Form, ClosingAnotherFormHidesIt) {
    TForm form;
    form.show();
    form.Close();
    EXPECT_FALSE(form.isVisible());
}

TEST(Form, CloseRequestFromTheWindowManagerTakesTheSameWay) {
    TForm form;
    form.show();
    form.close(); // what a window manager's close button sends
    EXPECT_FALSE(form.isVisible());
}

} // namespace
