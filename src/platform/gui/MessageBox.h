#pragma once
// The simple modal message box, in the form of the Windows call that the system's code makes.

#include "platform/rtl/String.h"

#include <functional>

// Buttons (the low four bits of the flags), icons and window behaviour.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// The button the user chose.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace gui {

using TMessageBoxHandler =
    std::function<int(const String& text, const String& caption, unsigned flags)>;

// Shows `text` under `caption` with the buttons and icon of `flags`, owned by no window, and
// blocks (handling messages) until the user dismisses it; returns the button chosen. With
// MB_TOPMOST it stays above other windows, with MB_SETFOREGROUND it is brought to the front.
// Without a screen (Headless) it writes the caption and the text to standard error and returns
// the default button at once. An installed handler replaces both.
int MessageBox(const String& text, const String& caption, unsigned flags);

// Installs `handler` in place of the box for every later call (an empty one restores the box);
// returns the handler it replaces.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

} // namespace gui
