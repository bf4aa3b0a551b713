#include "platform/gui/Application.h"

#include "platform/gui/DisplayProbe.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

namespace {
TApplication applicationObject;
}

TApplication* const Application = &applicationObject;

TForm* TApplication::MainForm() const {
    return mainForm_;
}

void TApplication::setMainForm(TForm* form) {
    TForm* previous = mainForm_;
    mainForm_ = form;
    if (previous)
        previous->UpdateWindowFlags();
    if (form)
        form->UpdateWindowFlags();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Run() {
    if (terminated_)
        return;
    // The program ends when its main form closes, not when its last window does: the main
    // form is hidden while the core starts and a message box may be the only window left.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (mainForm_)
        mainForm_->Show();
    QEventLoop loop;
    loop_ = &loop;
    // A nested loop (a wait inside a handler) keeps running after quit(); only this one ends.
    if (!terminated_)
        loop.exec();
    loop_ = nullptr;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (loop_)
        loop_->quit();
}

namespace gui {

TPlatformChoice SelectPlatform() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!chosen.isEmpty() && !chosen.startsWith("xcb") && !chosen.startsWith("wayland"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool x11 = chosen.startsWith("xcb") || (chosen.isEmpty() && !wayland);
    if (display.isEmpty()) {
        if (wayland)
            return {};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        TPlatformChoice none;
        none.noDisplay = true;
        return none;
    }
    if (!x11 || XDisplayAnswers(display, std::chrono::milliseconds(DisplayAnswerMs)))
        return {};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return {true, display};
}

bool Headless() {
    const QString name = QGuiApplication::platformName();
    return name == u"offscreen" || name == u"minimal";
}

void WaitForThread(QThread& thread) {
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!thread.isFinished() && thread.isRunning())
        loop.exec();
}

} // namespace gui
