#pragma once
// The application object: the main form, the message loop and the waits that keep it running.

#include <QByteArray>
#include <QPointer>

class QThread;
class QEventLoop;
class TForm;

class TApplication {
public:
    // The form whose closing ends the program; the form is owned elsewhere.
    TForm* MainForm() const;
    void setMainForm(TForm* form);
    // False gives the main form no task-bar button of its own. Set it before setMainForm.
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
    void setMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }

    // Handles every message that is pending (input, paint, timers, posted messages) and returns
    // without waiting for more.
    void ProcessMessages();
    // Shows the main form and runs the message loop until Terminate. A Terminate made inside a
    // handler, however deeply it waits, ends the loop only once that handler has returned.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

private:
    QPointer<TForm> mainForm_;
    bool mainFormOnTaskBar_ = true;
    bool terminated_ = false;
    QEventLoop* loop_ = nullptr;
};

// The one application object, as the program and its forms reach it.
extern TApplication* const Application;

namespace gui {

// What SelectPlatform chose.
struct TPlatformChoice {
    // True when a display was named but did not answer, so the program runs without a window.
    bool displayUnreachable = false;
    QByteArray display; // the display that did not answer
    // True when no display was named at all (neither DISPLAY nor WAYLAND_DISPLAY).
    bool noDisplay = false;
};

// How long the X display may take to answer before the program runs without it.
inline constexpr int DisplayAnswerMs = 5000;

// Chooses Qt's offscreen platform when there is no display (neither DISPLAY nor
// WAYLAND_DISPLAY), or when the X display that DISPLAY names does not answer within
// DisplayAnswerMs, unless QT_QPA_PLATFORM names a platform that works without one. Call it
// before the QApplication is constructed.
TPlatformChoice SelectPlatform();

// True when windows reach no screen (the offscreen or minimal platform).
bool Headless();

// Returns once `thread` has finished, handling messages meanwhile in a local event loop.
void WaitForThread(QThread& thread);

} // namespace gui
