#pragma once
// Helpers for forms: switching groups of input controls on or off with matching colours,
// filtering typed keys, freezing a control's drawing during bulk changes, capturing the screen,
// and the priority of the running process. They hold no state.

#include <QChar>
#include <bitset>
#include <initializer_list>
#include <span>
#include <string_view>

class QWidget;
class TBitmap;

// The priority classes of a process, and the scheduling priority (nice value) each stands for
// here: apIdle 19, apBelowNormal 10, apNormal 0, apAboveNormal -5, apHigh -10, apRealTime -20.
enum TAppPriority { apBelowNormal, apNormal, apAboveNormal, apIdle, apHigh, apRealTime };

// A set of 8-bit characters, as key filters take them: TSysCharSet("0123456789").
class TSysCharSet {
public:
    TSysCharSet() = default;
    // Every byte of `chars` (Latin-1 codes) is a member.
    explicit TSysCharSet(std::string_view chars);
    TSysCharSet& Include(unsigned char code);
    // Codes above 255 are never members.
    bool Contains(char16_t code) const { return code < 256 && bits_.test(code); }

private:
    std::bitset<256> bits_;
};

struct TUtilityUi {
    // Enables or disables the controls and paints them to match, in order. A null element or a
    // label is skipped. A container (panel, group box, scroll area, form, dialog) keeps
    // its own state: SetControls runs on its child controls, down the tree. Any other control is
    // changed only when its own Enabled differs from `Enable`: then Enabled is set and, except
    // for group boxes, panels, graphic controls (images, speed buttons) and buttons, its
    // background becomes clWindow and its text clWindowText when enabled, clBtnFace and
    // clGrayText when disabled. Controls without a background of their own to colour (sliders,
    // scroll bars, progress bars) only change Enabled.
    static void SetControls(std::span<QWidget* const> Controls, bool Enable);
    static void SetControls(std::initializer_list<QWidget*> Controls, bool Enable) {
        SetControls(std::span<QWidget* const>(Controls.begin(), Controls.size()), Enable);
    }
    // Discards (DiscardKey) a key of code 32 or above that is not in `AllowedChars`; control
    // characters such as backspace and Enter always pass.
    static void AcceptKey(QChar& Key, const TSysCharSet& AllowedChars);
    // Sounds the message beep and sets `Key` to the character of code 0, which controls ignore.
    static void DiscardKey(QChar& Key);
    // With `lock`, `C` stops redrawing; without, it redraws again and the whole control with all
    // its children is invalidated, to be repainted by the message loop. Nothing for a null `C`.
    static void LockControl(QWidget* C, bool lock);
    // Copies the screen rectangle at (`x`, `y`) of `Width` by `Height` pixels into `bm`, sized to
    // match; an 8-bit screen's colour table becomes its palette. Nothing when the width or height
    // is 0 or less. Without a screen, or where the display refuses captures (Wayland without a
    // portal), `bm` is sized and left as it was.
    static void ScreenShot(int x, int y, int Width, int Height, TBitmap& bm);
    // The priority class of the running process from its nice value (table above); any other
    // value gives apNormal.
    static TAppPriority GetApplicationPriority();
    // Gives every thread of the running process the nice value of `APriority`. Lowering the
    // priority is always allowed; raising it needs privilege, and a refusal changes nothing and
    // goes unreported.
    static void SetApplicationPriority(TAppPriority APriority);
};
