/*
 * Checks how the controls lay themselves out, take fonts and colours from their parents and report
 * clicks, by comparing their own properties with the state of the Qt widgets beneath. Each test
 * starts from a `Window`, puts a control on its panel, and then resizes the form or changes a
 * property. Sizes travel from the form to the panel and from there to the control, so growing the
 * form is enough to exercise alignment and anchors.
 */
#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

// Lets GoogleTest print rectangles readably when a comparison fails. It stands outside the
// anonymous namespace because the lookup goes by the namespace of `QRect`, which is the global
// one.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

QRect boundsOf(const TControlBase& c) {
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

// A 200 x 100 form holding a client-aligned panel.
struct Window {
    TForm form;
    TPanel* panel;
    Window() {
        form.setClientWidth(200);
        form.setClientHeight(100);
        panel = new TPanel(&form);
        panel->setAlign(TAlign::alClient);
    }
};

TEST(Controls, ClientAlignedControlsFillTheClientAreaInsideTheBevel) {
    Window w;
    auto* image = new TImage(w.panel);
    image->setAlign(TAlign::alClient);
    EXPECT_EQ(boundsOf(*w.panel), QRect(0, 0, 200, 100));
    // The bevel takes one pixel on each side, so 200 x 100 leaves 198 x 98 starting at (1, 1).
    EXPECT_EQ(boundsOf(*image), QRect(1, 1, 198, 98));
    // Growing the form after the controls exist shows that alignment is kept up to date and not
    // just applied once.
    w.form.setClientWidth(300);
    w.form.setClientHeight(120);
    EXPECT_EQ(boundsOf(*image), QRect(1, 1, 298, 118));
}

// The rectangle expected of a label that starts at (10, 20) with size 50 x 30, once the form has
// grown from 200 x 100 to 300 x 120.
struct AnchorCase {
    TAnchors anchors;
    QRect afterGrowingBy100x20;
};

class Anchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, KeepTheirDistanceToTheAnchoredEdges) {
    Window w;
    auto* label = new TLabel(w.panel);
    // With automatic sizing on, the label would take its size from its caption and the widths and
    // heights expected here would not hold.
    label->setAutoSize(false);
    label->SetBounds(10, 20, 50, 30);
    label->setAnchors(GetParam().anchors);
    w.form.setClientWidth(300);
    w.form.setClientHeight(120);
    EXPECT_EQ(boundsOf(*label), GetParam().afterGrowingBy100x20);
}

// An anchor on the far edge alone moves the label: right gives x 10 + 100 = 110, bottom gives y 20
// + 20 = 40. Anchors on both opposite edges stretch it instead: width 50 + 100 = 150, height 30 +
// 20 = 50.
INSTANTIATE_TEST_SUITE_P(Kinds, Anchors,
                         ::testing::Values(AnchorCase{akLeft | akTop, {10, 20, 50, 30}},
                                           AnchorCase{akTop | akRight, {110, 20, 50, 30}},
                                           AnchorCase{akLeft | akTop | akRight, {10, 20, 150, 30}},
                                           AnchorCase{akLeft | akTop | akRight | akBottom,
                                                      {10, 20, 150, 50}},
                                           AnchorCase{akLeft | akBottom, {10, 40, 50, 30}}));

TEST(Label, AutoSizeFollowsCaptionAndFont) {
    Window w;
    auto* label = new TLabel(w.panel);
    // The zero size is replaced by automatic sizing, while the position (8, 66) must stay.
    label->SetBounds(8, 66, 0, 0);
    label->setFont(TFont{QStringLiteral("Arial"), 9, clGray, ANSI_CHARSET});
    label->setCaption(QStringLiteral("Internet beschikbaarheid: "));
    // Measuring with the label's own resolved font keeps the expected size independent of the
    // exact metrics of the installed face.
    const QFontMetrics metrics(label->font());
    EXPECT_EQ(boundsOf(*label),
              QRect(8, 66, metrics.horizontalAdvance(label->Caption()), metrics.height()));
    label->setFont(TFont{QStringLiteral("Arial"), 18, clGray});
    EXPECT_EQ(label->Height(), QFontMetrics(label->font()).height());
    label->setAutoSize(false);
    label->setCaption(QStringLiteral("x"));
    EXPECT_EQ(label->Height(), QFontMetrics(label->font()).height()) << "a fixed size stays";
}

TEST(Label, LayoutAndTransparency) {
    Window w;
    auto* label = new TLabel(w.panel);
    EXPECT_FALSE(label->autoFillBackground());
    label->setTransparent(false);
    EXPECT_TRUE(label->autoFillBackground());
    label->setLayout(TTextLayout::tlCenter);
    // Qt holds both directions in one value, so setting the layout must leave the horizontal part
    // alone, and setting the alignment below must keep the bottom layout.
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    label->setLayout(TTextLayout::tlBottom);
    label->setAlignment(TAlignment::taCenter);
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
}

TEST(Font, WindowsFacesResolveToAnArialMetricFace) {
    Window w;
    const TFont arial{QStringLiteral("Arial"), 9, clGray, ANSI_CHARSET};
    auto* label = new TLabel(w.panel);
    label->setFont(arial);
    EXPECT_EQ(label->Font(), arial);
    // `QFontInfo` tells which face is really used, so this needs Liberation Sans installed.
    // `Font()` still returns the face that was asked for.
    EXPECT_EQ(QFontInfo(label->font()).family(), u"Liberation Sans");
    EXPECT_EQ(label->font().pixelSize(), 9);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), clGray);

    const TFont sansSerif{QStringLiteral("MS Sans Serif"), 11, clWindowText()};
    // The panel already exists when the form's font changes, so the new font has to reach existing
    // children as well.
    w.form.setFont(sansSerif);
    EXPECT_EQ(QFontInfo(w.form.font()).family(), u"Liberation Sans");
    EXPECT_EQ(w.panel->Font(), sansSerif) << "a control without a font of its own has its parent's";
    EXPECT_EQ(w.panel->font().pixelSize(), 11);
}

TEST(Font, ColourOfTheControlIsTheParentsUntilSet) {
    Window w;
    w.form.setColor(clBtnFace());
    EXPECT_EQ(w.panel->Color(), clBtnFace());
    w.panel->setColor(clWhite);
    EXPECT_EQ(w.panel->Color(), clWhite);
    EXPECT_EQ(w.panel->palette().color(QPalette::Window), clWhite);
}

TEST(Image, DoubleClickRunsItsEvent) {
    Window w;
    auto* image = new TImage(w.panel);
    image->setAlign(TAlign::alClient);
    QObject* sender = nullptr;
    image->OnDblClick = [&](QObject* s) { sender = s; };
    w.form.show();
    QTest::mouseDClick(image, Qt::LeftButton);
    EXPECT_EQ(sender, image);
}

TEST(Image, StretchedPictureCoversTheControl) {
    Window w;
    auto* image = new TImage(w.panel);
    image->setAlign(TAlign::alClient);
    // Two by two pixels cannot cover the control unstretched, so red in both opposite corners
    // proves the scaling.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image->setPicture(picture);
    image->setStretch(true);
    const QImage drawn = image->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
}

TEST(SpeedButton, ClickRunsItsEventAndTakesNoFocus) {
    Window w;
    auto* button = new TSpeedButton(w.panel);
    button->SetBounds(170, 4, 17, 17);
    button->setCaption(QStringLiteral("X"));
    button->setFlat(true);
    int clicks = 0;
    button->OnClick = [&](QObject* s) {
        EXPECT_EQ(s, button);
        ++clicks;
    };
    w.form.show();
    QTest::mouseClick(button, Qt::LeftButton);
    // `Click()` runs the same event as the mouse does, which makes two clicks in total.
    button->Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button->autoRaise());
}

} // namespace
