// UI and priority helpers on real widgets of the offscreen platform, and priority classes in
// processes of their own.

#include "foundation/u_Utility.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Keeps the event loop turning for the whole time, even when idle, so that posted and delayed
// paint events are delivered before a test looks at the counters or the screen.
void processEventsFor(int msecs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msecs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QColor background(const QWidget& w) {
    return w.palette().color(w.backgroundRole());
}

QColor text(const QWidget& w) {
    return w.palette().color(w.foregroundRole());
}

// A panel holding an edit box and a label, as forms have them.
class PanelWithEdit : public ::testing::Test {
protected:
    // Declared first because the two children are created with it as parent; it owns and deletes
    // them.
    TPanel panel{nullptr};
    QLineEdit* edit = new QLineEdit(&panel);
    TLabel* label = new TLabel(&panel);
};

TEST_F(PanelWithEdit, DisablingPaintsTheEditOnlyAndLeavesPanelAndLabel) {
    const QColor panelColor = panel.Color();
    const QPalette labelPalette = label->palette();
    TUtility::SetControls({&panel}, false);

    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(panel.Color(), panelColor);
    // isEnabled() is also false below a disabled parent; this attribute is set on a widget
    // disabled by itself, so it shows whether SetControls touched the label.
    EXPECT_FALSE(label->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_EQ(label->palette(), labelPalette);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(background(*edit), clBtnFace());
    EXPECT_EQ(text(*edit), clGrayText());

    TUtility::SetControls({&panel}, true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(background(*edit), clWindow());
    EXPECT_EQ(text(*edit), clWindowText());
}

TEST_F(PanelWithEdit, AControlAlreadyInTheStateKeepsEvenItsColours) {
    // Disabled directly, so SetControls finds nothing to change and must leave the colours alone:
    // the red would otherwise become clBtnFace. The null entry in the list is skipped.
    edit->setEnabled(false);
    QPalette red = edit->palette();
    red.setColor(edit->backgroundRole(), Qt::red);
    edit->setPalette(red);
    TUtility::SetControls({edit, nullptr}, false);
    EXPECT_EQ(background(*edit), QColor(Qt::red));
}

TEST(SetControls, DownTheTreeWithTheRulesOfEachKind) {
    // The edit, button and slider are reached two levels down, through the form and its group box,
    // while outside has no parent and is disabled because it is listed itself.
    TForm form;
    auto* group = new QGroupBox(&form);
    auto* edit = new QLineEdit(group);
    auto* button = new QPushButton(group);
    auto* slider = new QSlider(group);
    auto* image = new TImage(&form);
    auto* outside = new QLineEdit;
    const QPalette buttonPalette = button->palette();
    const QPalette sliderPalette = slider->palette();
    const QPalette imagePalette = image->palette();

    TUtility::SetControls({&form, outside}, false);

    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(group->testAttribute(Qt::WA_ForceDisabled)) << "a container keeps its state";
    for (QWidget* w : std::initializer_list<QWidget*>{edit, button, slider, image, outside})
        EXPECT_TRUE(w->testAttribute(Qt::WA_ForceDisabled)) << w->metaObject()->className();
    EXPECT_EQ(background(*edit), clBtnFace());
    EXPECT_EQ(background(*outside), clBtnFace());
    EXPECT_EQ(button->palette(), buttonPalette) << "buttons keep their colours";
    EXPECT_EQ(slider->palette(), sliderPalette) << "sliders have none to change";
    EXPECT_EQ(image->palette(), imagePalette) << "graphic controls keep theirs";
    delete outside;
}

TEST(AcceptKey, OnlyAllowedCharactersAndControlCharactersPass) {
    // The set holds the ten digits and the 8-bit é. Backspace and return are not in it but pass as
    // control characters; a blank (32) is the first character that is not one and is replaced by
    // 0, which discards the key.
    const TSysCharSet digits("0123456789\xE9");
    const std::pair<QChar, QChar> cases[] = {
        {u'5', u'5'},
        {u'a', QChar(0)},
        {QChar(8), QChar(8)}, // backspace
        {QChar(13), QChar(13)},
        {u' ', QChar(0)},
        {QChar(0xE9), QChar(0xE9)},
        {QChar(0x20AC), QChar(0)}, // above 255: never in a set of 8-bit characters
    };
    for (const auto& [typed, passed] : cases) {
        QChar key = typed;
        TUtility::AcceptKey(key, digits);
        EXPECT_EQ(key, passed) << int(typed.unicode());
    }
    QChar key = u'x';
    TUtility::DiscardKey(key);
    EXPECT_EQ(key, QChar(0));
}

// A list box and a child of it that count their paint events.
class CountingList : public QListWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QListWidget::paintEvent(event);
    }
};

class CountingChild : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(LockControl, NothingIsPaintedWhileLockedAndAllAfterwards) {
    CountingList list;
    auto* child = new CountingChild(&list);
    child->setGeometry(0, 0, 20, 20);
    list.resize(200, 150);
    list.show();
    processEventsFor(200);
    ASSERT_GT(list.paints, 0) << "the offscreen platform paints";

    TUtility::LockControl(&list, true);
    // Counted from here, after the lock, so that the first paints from showing the list do not
    // count.
    list.paints = child->paints = 0;
    for (int i = 0; i < 20; ++i)
        list.addItem(QStringLiteral("regel %1").arg(i));
    child->update();
    processEventsFor(200);
    EXPECT_EQ(list.paints, 0);
    EXPECT_EQ(child->paints, 0);

    // No update() follows: unlocking alone has to bring the missed paints of both widgets.
    TUtility::LockControl(&list, false);
    processEventsFor(200);
    EXPECT_GT(list.paints, 0);
    EXPECT_GT(child->paints, 0);
    TUtility::LockControl(nullptr, true);
}

TEST(ScreenShot, CopiesThePixelsOfTheScreen) {
    // Without a frame the window covers exactly x 40 to 159 and y 50 to 129, so the captured area,
    // x 60 to 79 and y 70 to 79, lies wholly inside it.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    window.setPalette(palette);
    window.setGeometry(40, 50, 120, 80);
    window.show();
    processEventsFor(200);

    TBitmap bm;
    TUtility::ScreenShot(60, 70, 20, 10, bm);
    ASSERT_EQ(bm.Width(), 20);
    ASSERT_EQ(bm.Height(), 10);
    for (const QPoint p : {QPoint(0, 0), QPoint(19, 9), QPoint(10, 5)})
        EXPECT_EQ(bm.Image().pixelColor(p), QColor(200, 30, 40)) << p.x() << "," << p.y();

    TBitmap unchanged;
    // A zero or negative size must leave the bitmap alone: still 5 wide and white, the colour
    // SetSize gives new pixels.
    unchanged.SetSize(5, 5);
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, -1}})
        TUtility::ScreenShot(60, 70, w, h, unchanged);
    EXPECT_EQ(unchanged.Width(), 5);
    EXPECT_EQ(unchanged.Image().pixelColor(2, 2), QColor(Qt::white));
}

TEST(Bitmap, ResizeKeepsPixelsAndPaletteSwitchesFormat) {
    TBitmap bm;
    bm.SetSize(4, 4);
    bm.Image().fill(QColor(Qt::blue));
    // Growing from 4 to 6 columns keeps columns 0 to 3 blue and fills 4 and 5 with white.
    bm.setWidth(6);
    EXPECT_EQ(bm.Image().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(bm.Image().pixelColor(5, 3), QColor(Qt::white));
    // Giving a palette turns the image into one with colour indexes, and a later resize keeps that
    // format; an empty palette takes the palette away.
    bm.setPalette({qRgb(0, 0, 255), qRgb(255, 255, 255)});
    EXPECT_EQ(bm.Image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(bm.Palette().size(), 2);
    bm.setHeight(5);
    EXPECT_EQ(bm.Image().format(), QImage::Format_Indexed8);
    bm.setPalette({});
    EXPECT_TRUE(bm.Palette().isEmpty());
}

// Each class in a process of its own: a lowered priority cannot be raised again without
// privilege.
TEST(ApplicationPriority, EveryClassReadsBackAsItself) {
    // Nice values indexed by priority class, so their order must follow the class numbers. A lower
    // nice value is a higher priority: -20 is the highest, 19 the lowest.
    const int nice[] = {10, 0, -5, 19, -10, -20};
    for (int priority = apBelowNormal; priority <= apRealTime; ++priority) {
        QProcess probe;
        probe.start(kolva::test::HelperProgram(QStringLiteral("priority-probe")),
                    {QString::number(priority)});
        ASSERT_TRUE(probe.waitForFinished(30000));
        // The probe prints the nice value before, the one after, and the class it reads back.
        const QList<QByteArray> out = probe.readAllStandardOutput().trimmed().split(' ');
        ASSERT_EQ(out.size(), 3) << priority;
        const int before = out[0].toInt();
        const int after = out[1].toInt();
        // Starting from nice 0, a change to -5 may be refused to an ordinary user and must then
        // read 0 again. A change to 10 has to succeed: 10 is not below 0, so the check on a
        // refusal would fail.
        if (after == nice[priority]) {
            EXPECT_EQ(out[2].toInt(), priority);
        } else {
            // Refused: only raising may be, and then nothing changed.
            EXPECT_LT(nice[priority], before) << priority;
            EXPECT_EQ(after, before) << priority;
            std::cout << "raising to class " << priority << " needs privilege here\n";
        }
    }
}

} // namespace
