// The splash window on a real widget, offscreen: every control where the design puts it, with
// its text and font, and the window's own handlers.

#include "foundation/u_Utility.h"
#include "loader/fMain.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/StringList.h"
#include "support/TestEnvironment.h"
#include "updater/u_VantuChecker.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Builds the real loader window and checks its geometry, fonts, texts, child order, picture and
// handlers against the design. The Window fixture isolates registry and data sources and hands out
// a window whose start message is no longer queued. Sequence derives from it, posts that message
// itself and records the message boxes while answering them. Connection test and component check
// are injected as callbacks before the sequence runs, and registry settings are written before the
// window is built, because its constructor already uses them for the texts.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

using kolva::test::ScopedEnv;
using kolva::test::TempRegistry;

const String kStatusText =
    QStringLiteral("Een moment geduld a.u.b., er worden nieuwe applicatie onderdelen gedownload.");

// The window as built, before its start message is handled; registry and data sources empty.
class Window : public ::testing::Test {
protected:
    // ODBCSYSINI tells unixODBC where its system files are, so an empty directory hides the data
    // sources of the machine. odbcDir_ must stay declared above odbc_: members are initialised in
    // declaration order and this path is read here.
    Window() : odbc_("ODBCSYSINI", odbcDir_.path().toLocal8Bit()) {}

    std::unique_ptr<TfrmMain> build() {
        auto form = std::make_unique<TfrmMain>();
        // Only this event type for this receiver is removed, so other pending events survive. Left
        // in the queue, the start message would run the whole loading sequence at the next event
        // processing.
        QCoreApplication::removePostedEvents(form.get(), gui::MessageEventType(WM_LOADER_START));
        return form;
    }

    TempRegistry registry_;
    QTemporaryDir odbcDir_;
    ScopedEnv odbc_;
};

struct ControlCase {
    // The object name, by which the test finds the widget.
    const char* name;
    QRect bounds; // an empty size: auto-sized to its caption
    TFont font;
    TAnchors anchors;
    bool visible;
};

// One QRect per control lets a mismatch print as a whole through PrintTo, for example "1,1
// 363x93".
QRect boundsOf(const TControlBase& c) {
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

TEST_F(Window, EveryControlWhereTheDesignPutsIt) {
    const TFont form{QStringLiteral("MS Sans Serif"), 11, clWindowText(), DEFAULT_CHARSET};
    const auto arial = [](int height, const TColor& color, TFontCharset charset = DEFAULT_CHARSET) {
        return TFont{QStringLiteral("Arial"), height, color, charset};
    };
    // The logo leaves one pixel of the panel free on each side: 365 - 2 = 363 and 95 - 2 = 93. A
    // row with a zero size must be a TLabel, since the loop below casts it to one.
    const ControlCase controls[] = {
        {"Panel1", {0, 0, 365, 95}, form, akLeft | akTop, true},
        {"imgLogo", {1, 1, 363, 93}, form, akLeft | akTop, true},
        {"Label1", {8, 66, 0, 0}, arial(9, clGray, ANSI_CHARSET), akLeft | akTop, true},
        {"lblTest", {120, 66, 0, 0}, arial(9, clGray), akLeft | akTop, true},
        {"lblLoading", {2, 3, 359, 12}, arial(9, clBlack), akLeft | akTop | akRight, true},
        {"lblStatus",
         {8, 78, 351, 13},
         arial(9, clGray),
         akLeft | akTop | akRight | akBottom,
         true},
        {"btnExit", {342, 4, 17, 17}, arial(8, clWindowText()), akTop | akRight, false},
    };
    auto window = build();
    window->show();
    EXPECT_EQ(window->ClientWidth(), 365);
    EXPECT_EQ(window->ClientHeight(), 95);
    EXPECT_EQ(window->Font(), form);
    EXPECT_EQ(window->Color(), clBtnFace());
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        // findChild searches recursively, so the controls inside Panel1 are found from the window
        // too.
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_TRUE(widget);
        auto* control = dynamic_cast<TControlBase*>(widget);
        ASSERT_TRUE(control);
        QRect expected = c.bounds;
        // Label1 and lblTest come here: {8, 66, 0, 0} is empty, its position is kept and only the
        // size is filled in. It is computed from the widget's own font, as the text width depends
        // on the font in use.
        if (expected.isEmpty()) {
            const auto* label = static_cast<TLabel*>(widget);
            EXPECT_TRUE(label->AutoSize());
            const QFontMetrics metrics(widget->font());
            expected.setSize({metrics.horizontalAdvance(label->Caption()), metrics.height()});
        }
        EXPECT_EQ(boundsOf(*control), expected);
        EXPECT_EQ(control->Font(), c.font);
        EXPECT_EQ(widget->font().pixelSize(), c.font.Height);
        // QFontInfo reports the font really used, not the one asked for. Both "MS Sans Serif" and
        // "Arial" must resolve to this family, otherwise text sizes would differ between machines.
        EXPECT_EQ(QFontInfo(widget->font()).family(), u"Liberation Sans");
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), c.font.Color);
        EXPECT_EQ(control->Anchors(), c.anchors);
        EXPECT_EQ(control->Visible(), c.visible);
    }
    EXPECT_EQ(window->Panel1->Align(), TAlign::alClient);
    EXPECT_EQ(window->imgLogo->Align(), TAlign::alClient);
}

TEST_F(Window, TextsAndTheirPlacement) {
    auto window = build();
    EXPECT_EQ(window->Caption(), u"Kolva") << "the product name replaces \"Kolva Loader\"";
    EXPECT_EQ(window->Label1->Caption(), u"Internet beschikbaarheid: ");
    EXPECT_EQ(window->lblTest->Caption(), u"...");
    EXPECT_EQ(window->lblLoading->Caption(), u"Een ogenblik geduld, Kolva wordt geladen...");
    EXPECT_EQ(window->lblStatus->Caption(), kStatusText);
    EXPECT_EQ(window->btnExit->Caption(), u"X");
    EXPECT_TRUE(window->btnExit->Flat());
    for (TLabel* label : {window->Label1, window->lblTest, window->lblLoading, window->lblStatus})
        EXPECT_TRUE(label->Transparent()) << label->objectName().toStdString();
    // lblStatus is left out because its text sits at the bottom, as checked below.
    for (TLabel* label : {window->Label1, window->lblTest, window->lblLoading})
        EXPECT_EQ(label->Layout(), TTextLayout::tlCenter) << label->objectName().toStdString();
    EXPECT_EQ(window->lblStatus->Layout(), TTextLayout::tlBottom);
    EXPECT_TRUE(window->lblStatus->WordWrap());
    EXPECT_FALSE(window->lblLoading->AutoSize());
    EXPECT_FALSE(window->lblStatus->AutoSize());
}

TEST_F(Window, LabelsAndButtonLieOverTheLogoInDesignOrder) {
    auto window = build();
    QStringList order;
    // Qt keeps child widgets in stacking order, the lowest first. imgLogo must therefore come
    // first, or it would cover the labels and the button.
    for (QObject* child : window->Panel1->children())
        if (child->isWidgetType())
            order << child->objectName();
    EXPECT_EQ(order,
              (QStringList{"imgLogo", "Label1", "lblTest", "lblLoading", "lblStatus", "btnExit"}));
}

TEST_F(Window, TheLogoIsA363x93PicturePaletteOf8Bits) {
    auto window = build();
    const QImage& logo = window->imgLogo->Picture();
    EXPECT_EQ(logo.size(), QSize(363, 93));
    EXPECT_EQ(logo.format(), QImage::Format_Indexed8);
    EXPECT_LE(logo.colorCount(), 256);
    // The picture is exactly as large as the control, so stretching does not scale it at the
    // design size.
    EXPECT_TRUE(window->imgLogo->Stretch());
}

TEST_F(Window, BorderlessCentredSnappingWithoutATaskBarButton) {
    auto window = build();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->Position(), TPosition::poScreenCenter);
    EXPECT_TRUE(window->ScreenSnap());
    // Application is shared by all tests in the process. The main form is cleared again before the
    // window is destroyed, and since EXPECT does not leave the test, the resets below also run
    // after a failed check.
    Application->setMainFormOnTaskBar(false);
    Application->setMainForm(window.get());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    window->show();
    Application->setMainForm(nullptr);
    Application->setMainFormOnTaskBar(true);
    const QRect screen = window->screen()->geometry();
    // Centred on the full screen geometry, with integer division: on an 800x600 screen x is (800 -
    // 365) / 2 = 217 and y is (600 - 95) / 2 = 252.
    EXPECT_EQ(window->pos(), QPoint(screen.x() + (screen.width() - 365) / 2,
                                    screen.y() + (screen.height() - 95) / 2));
}

TEST_F(Window, ProductNameFromLogoTxt) {
    QTemporaryDir data;
    // The file lies beside the "database" folder that the registry value names, not inside it. The
    // blanks and the line end around the name must be trimmed from the captions.
    kolva::test::WriteFile(data.path() + QStringLiteral("/layout/Special/logo.txt"),
                           "  Testnaam  \r\n");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\tamsolve\\kolva\\"), true));
        reg.WriteString(QStringLiteral("_KolvaDataMap"), data.path() + QStringLiteral("/database"));
    }
    auto window = build();
    EXPECT_EQ(window->Caption(), u"Testnaam");
    EXPECT_EQ(window->lblLoading->Caption(), u"Een ogenblik geduld, Testnaam wordt geladen...");
}

TEST_F(Window, DoubleClickOnTheLogoShowsTheCloseButton) {
    auto window = build();
    window->show();
    ASSERT_FALSE(window->btnExit->Visible());
    // The point lies between lblLoading, which ends at y 15, and Label1, which starts at y 66, so
    // it is on bare logo.
    QTest::mouseDClick(window->imgLogo, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_TRUE(window->btnExit->Visible());
}

// The sequence inside the test program: its folder holds no KolvaCore.exe, so every run ends in
// the failure box (answered here) after the steps before it.
class Sequence : public Window {
protected:
    // The handler is global to the process and captures this fixture, so the destructor must put
    // the previous one back. Answering at once with IDOK keeps a modal box from blocking the test.
    Sequence() {
        previousBox_ = gui::SetMessageBoxHandler(
            [this](const String& text, const String& caption, unsigned flags) {
                // Visibility is taken at the moment of the box, because the window is hidden by
                // the time runSequence returns. The null check covers a box shown before a window
                // is known.
                boxes.push_back({text, caption, flags, window_ && window_->isVisible()});
                return IDOK;
            });
    }
    ~Sequence() override { gui::SetMessageBoxHandler(std::move(previousBox_)); }

    // Shows the window and handles its start message; true when the window closed (the
    // window is no main form here, so closing hides it).
    bool runSequence(TfrmMain& window) {
        window_ = &window;
        window.show();
        // build() removed the window's own start message, so the sequence runs once, within
        // ProcessMessages below.
        gui::PostMessage(&window, WM_LOADER_START, 0, 0);
        Application->ProcessMessages();
        return !window.isVisible();
    }

    struct Box {
        String text, caption;
        unsigned flags;
        bool windowVisible;
    };
    std::vector<Box> boxes;

private:
    // Not owned; the running test holds the window.
    TfrmMain* window_ = nullptr;
    gui::TMessageBoxHandler previousBox_;
};

struct AnswerCase {
    TestResultaatT answer;
    const char* shown;
    bool checksComponent;
};

// Makes the test runner show a parameter by its text instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.shown;
}

class ConnectionAnswer : public Sequence, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConnectionAnswer, ShowsItsTextAndDecidesTheComponentCheck) {
    auto window = build();
    bool checked = false;
    window->setConnectionTest([&] { return GetParam().answer; });
    window->setComponentCheck([&](TfrmMain&) { checked = true; });
    // Whatever the answer, the run goes on to the missing core and closes the window, so an
    // unavailable server does not end the sequence early.
    EXPECT_TRUE(runSequence(*window));
    EXPECT_EQ(window->lblTest->Caption(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(checked, GetParam().checksComponent);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConnectionAnswer,
                         ::testing::Values(AnswerCase{TestResultaatT::trNietBeschikbaar,
                                                      "Webserver niet beschikbaar", false},
                                           AnswerCase{TestResultaatT::trTimeout, "Timeout!", false},
                                           AnswerCase{TestResultaatT::trBeschikbaar,
                                                      "U bent online!", true}));

TEST_F(Sequence, MissingCoreShowsTheBoxAndTheCloseButtonThenCloses) {
    auto window = build();
    // This answer skips the component check, so none needs to be injected.
    window->setConnectionTest([] { return TestResultaatT::trNietBeschikbaar; });
    EXPECT_TRUE(runSequence(*window)) << "the window closes after the box";
    // Fatal on purpose: boxes[0] below needs an entry.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Melding: Kan KolvaCore.exe niet vinden! (Exception)");
    EXPECT_EQ(boxes[0].caption, u"Fout bij uitvoeren!");
    EXPECT_EQ(boxes[0].flags, 0x50010u);
    EXPECT_TRUE(boxes[0].windowVisible) << "a missing core is found before the window hides";
    // Visible() tells the button's own state; it holds although the window around it is hidden by
    // now.
    EXPECT_TRUE(window->btnExit->Visible());
}

TEST_F(Sequence, IniInTheCurrentFolderSkipsTheTestAndKeepsTheDots) {
    QTemporaryDir cwd;
    // The file is empty: its presence alone skips the test.
    kolva::test::WriteFile(cwd.path() + QStringLiteral("/noconnectiontest.ini"), {});
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    auto window = build();
    bool tested = false;
    window->setConnectionTest([&] {
        // Were the test run after all, this answer would also replace the dots in lblTest by "U
        // bent online!".
        tested = true;
        return TestResultaatT::trBeschikbaar;
    });
    // The component check still runs when the connection test is skipped.
    window->setComponentCheck([](TfrmMain& owner) {
        owner.VantuStatus(&owner, QStringLiteral("Vantu wordt bijgewerkt"));
    });
    EXPECT_TRUE(runSequence(*window));
    // The current folder belongs to the whole process, so it is restored before the checks and
    // before cwd deletes its directory.
    QDir::setCurrent(previous);
    EXPECT_FALSE(tested);
    EXPECT_EQ(window->lblTest->Caption(), u"...");
    EXPECT_EQ(window->lblStatus->Caption(), u"Vantu wordt bijgewerkt")
        << "the component check's status reaches the window";
}

// The diagnostics name the unit of every class of ours, the loader's window first among them.
TEST_F(Window, OurClassesNameTheirUnit) {
    auto window = build();
    // Declared after the window it is given, so it is destroyed first.
    VantuTesterT checker(window.get());
    InternetTesterT tester(nullptr);
    TStringList lines;
    // The objects are held as plain QObject pointers, so the unit has to be found from the
    // run-time class.
    const std::pair<const QObject*, const char*> classes[] = {
        {window.get(), "fMain.cpp"},       {&checker, "u_VantuChecker.cpp"},
        {&tester, "u_InternetTester.cpp"}, {window->lblStatus, "StdCtrls.cpp"},
        {window->btnExit, "Buttons.cpp"},  {window->imgLogo, "ExtCtrls.cpp"},
        {&lines, "Classes.cpp"},
    };
    for (const auto& [object, unit] : classes)
        EXPECT_EQ(TUtility::GetUnitName(object), QString::fromLatin1(unit))
            << object->metaObject()->className();
}

} // namespace
