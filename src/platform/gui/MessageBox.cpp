/*
 * Answers a Windows-style message box call through Qt. MessageBox passes the call to an installed
 * handler if there is one; otherwise showBox splits the flags into button set, icon and default
 * button, then either prints the text or runs a modal box. Qt's buttons are translated back to the
 * Windows numbers before returning.
 */
#include "platform/gui/MessageBox.h"

#include "platform/gui/Application.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

gui::TMessageBoxHandler& installedHandler() {
    // A function-local static, so it exists by the first use, even one made while other statics
    // are being initialised.
    static gui::TMessageBoxHandler handler;
    return handler;
}

struct Choice {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<Choice> buttonsOf(unsigned flags) {
    using B = QMessageBox;
    // These four bits hold one number, not separate flags: 0x134 (Yes/No, warning, second button)
    // gives 4. A number without a case gets a lone OK.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{B::Yes, IDYES}, {B::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default:
        return {{B::Ok, IDOK}};
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & 0xF0) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

std::size_t defaultIndex(unsigned flags, std::size_t count) {
    // For 0x134 this is 1, so a Yes/No box defaults to No. MB_DEFBUTTON3 would give 2, past the
    // end of that pair, and falls back to the first button.
    const std::size_t wanted = (flags & 0xF00) >> 8;
    return wanted < count ? wanted : 0;
}

int showBox(const String& text, const String& caption, unsigned flags) {
    const std::vector<Choice> choices = buttonsOf(flags);
    const Choice byDefault = choices[defaultIndex(flags, choices.size())];
    if (gui::Headless()) {
        std::fprintf(stderr, "%s\n%s\n", caption.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
        return byDefault.id;
    }
    QMessageBox box(iconOf(flags), caption, text);
    for (const Choice& c : choices)
        box.addButton(c.button);
    box.setDefaultButton(byDefault.button);
    if (flags & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (flags & MB_SETFOREGROUND) {
        // raise() and activateWindow() act on a visible window, so the box is shown before exec()
        // starts to block.
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();
    // With no button clicked this is NoButton, which matches no choice and leaves the answer to
    // the fallbacks below.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked)
            return c.id;
    // Closed by the window manager: Windows answers Cancel where there is one, else the default.
    for (const Choice& c : choices)
        if (c.id == IDCANCEL)
            return IDCANCEL;
    return byDefault.id;
}

} // namespace

namespace gui {

int MessageBox(const String& text, const String& caption, unsigned flags) {
    if (const TMessageBoxHandler& handler = installedHandler())
        return handler(text, caption, flags);
    return showBox(text, caption, flags);
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return std::exchange(installedHandler(), std::move(handler));
}

} // namespace gui
