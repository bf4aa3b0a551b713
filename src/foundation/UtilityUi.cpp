/*
 * Switches and recolours form controls, filters typed keys, locks drawing, captures the screen and
 * maps priority classes to nice values. SetControls hands each element to a helper that recurses
 * through containers and stops at leaf controls, where the enabled state is compared first and the
 * colours follow only on a change. AcceptKey leaves rejected keys to DiscardKey. Both priority
 * functions read the same table, one by nice value and the other by class.
 */
#include "foundation/UtilityUi.h"

#include "platform/gui/Control.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/os/ProcessPriority.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>

namespace {

struct PriorityClass {
    TAppPriority priority;
    int nice;
};

// Searched in both directions, so each class and each nice value may appear once: a repeated nice
// value would make GetApplicationPriority report the first entry for both.
constexpr PriorityClass kPriorities[] = {
    {apBelowNormal, 10}, {apNormal, 0}, {apAboveNormal, -5},
    {apIdle, 19},        {apHigh, -10}, {apRealTime, -20},
};

bool isContainer(QWidget* control) {
    return qobject_cast<TPanel*>(control) || qobject_cast<QGroupBox*>(control) ||
           qobject_cast<QScrollArea*>(control) || qobject_cast<TForm*>(control) ||
           qobject_cast<QDialog*>(control) || qobject_cast<QMainWindow*>(control);
}

// Group boxes, panels, graphic controls and buttons keep their colours when switched.
bool keepsColours(QWidget* control) {
    return qobject_cast<QGroupBox*>(control) || qobject_cast<TPanel*>(control) ||
           qobject_cast<TImage*>(control) || qobject_cast<QAbstractButton*>(control);
}

// Sliders, scroll bars and progress bars have no Color or Font of their own.
bool hasColours(QWidget* control) {
    return !qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QProgressBar*>(control);
}

// A scroll area's controls sit under its inner widget, which is null until one is set; the list is
// then empty. Child windows such as dialogs are left out, because they have a parent but are not
// part of its surface.
QList<QWidget*> childControls(QWidget* container) {
    QWidget* parent = container;
    if (auto* area = qobject_cast<QScrollArea*>(container))
        parent = area->widget();
    QList<QWidget*> children;
    if (!parent)
        return children;
    for (QObject* child : parent->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            children.append(widget);
    return children;
}

// Our own controls carry Color and Font; Qt's take them from the background and text roles of
// their palette.
void paint(QWidget* control, const TColor& background, const TColor& text) {
    if (auto* own = dynamic_cast<TControlBase*>(control)) {
        if (own->Color() != background)
            own->setColor(background);
        // The font is changed in a local copy, so it takes effect only through setFont.
        TFont font = own->Font();
        font.Color = text;
        own->setFont(font);
        return;
    }
    QPalette palette = control->palette();
    if (palette.color(control->backgroundRole()) != background)
        palette.setColor(control->backgroundRole(), background);
    // Without a colour group, setColor writes the active, inactive and disabled groups alike, so
    // the text colour shows in whichever state the control is.
    palette.setColor(control->foregroundRole(), text);
    control->setPalette(palette);
}

void setControl(QWidget* control, bool enable) {
    if (!control || qobject_cast<QLabel*>(control))
        return;
    // Containers are handled before the state check, so a disabled panel still passes the switch
    // on to its children.
    if (isContainer(control)) {
        for (QWidget* child : childControls(control))
            setControl(child, enable);
        return;
    }
    // A control's own Enabled, not the state it takes from a disabled parent.
    if (!control->testAttribute(Qt::WA_ForceDisabled) == enable)
        return;
    control->setEnabled(enable);
    if (!keepsColours(control) && hasColours(control))
        paint(control, enable ? clWindow() : clBtnFace(), enable ? clWindowText() : clGrayText());
}

} // namespace

TSysCharSet::TSysCharSet(std::string_view chars) {
    // Where char is signed, byte 0xE9 is -23; the cast makes it 233, a valid index into the 256
    // bits.
    for (const char c : chars)
        Include(static_cast<unsigned char>(c));
}

TSysCharSet& TSysCharSet::Include(unsigned char code) {
    bits_.set(code);
    return *this;
}

void TUtilityUi::SetControls(std::span<QWidget* const> Controls, bool Enable) {
    for (QWidget* control : Controls)
        setControl(control, Enable);
}

void TUtilityUi::AcceptKey(QChar& Key, const TSysCharSet& AllowedChars) {
    // Codes above 255 are rejected whatever the set holds: U+20AC is 8364, so Contains answers
    // false.
    if (Key.unicode() >= 32 && !AllowedChars.Contains(Key.unicode()))
        DiscardKey(Key);
}

void TUtilityUi::DiscardKey(QChar& Key) {
    QApplication::beep();
    Key = QChar(0);
}

void TUtilityUi::LockControl(QWidget* C, bool lock) {
    if (!C)
        return;
    if (lock) {
        C->setUpdatesEnabled(false);
        return;
    }
    // Must precede the update calls, since Qt ignores update() while updates are disabled. Locks
    // are not counted: one unlock ends any number of earlier locks.
    C->setUpdatesEnabled(true);
    C->update();
    for (QWidget* child : C->findChildren<QWidget*>())
        child->update();
}

void TUtilityUi::ScreenShot(int x, int y, int Width, int Height, TBitmap& bm) {
    if (Width <= 0 || Height <= 0)
        return;
    bm.SetSize(Width, Height);
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // With window 0, grabWindow counts from the screen's own corner, while `x` and `y` are desktop
    // coordinates: on a screen that starts at 1920, x 2000 becomes 80.
    QImage pixels = screen->grabWindow(0, x - area.x(), y - area.y(), Width, Height).toImage();
    if (pixels.isNull())
        return;
    // A high-density screen yields an image with a ratio above 1, which drawImage would scale; at
    // 1.0 it copies pixel for pixel.
    pixels.setDevicePixelRatio(1.0);
    if (screen->depth() <= 8 && !pixels.colorTable().isEmpty())
        bm.setPalette(pixels.colorTable());
    if (bm.Image().format() == QImage::Format_Indexed8) {
        // QPainter cannot draw on an indexed image, so the image is replaced instead; copy gives
        // it exactly the requested size.
        bm.Image() =
            pixels.convertToFormat(QImage::Format_Indexed8, bm.Palette()).copy(0, 0, Width, Height);
        return;
    }
    QPainter painter(&bm.Image());
    // Source mode overwrites the old pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, pixels);
}

TAppPriority TUtilityUi::GetApplicationPriority() {
    const int nice = os::ProcessNiceValue();
    // Only exact values match: 10 gives apBelowNormal, but 5 falls through to apNormal.
    for (const PriorityClass& entry : kPriorities)
        if (entry.nice == nice)
            return entry.priority;
    return apNormal;
}

void TUtilityUi::SetApplicationPriority(TAppPriority APriority) {
    for (const PriorityClass& entry : kPriorities)
        if (entry.priority == APriority)
            os::SetProcessNiceValue(entry.nice);
}
