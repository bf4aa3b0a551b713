#pragma once
// TForm: a top-level window of the system, with its private messages, closing rules and
// screen placement.

#include "platform/gui/Control.h"
#include "platform/gui/Messages.h"

#include <QWidget>

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };

class TForm : public TControl<QWidget> {
    Q_OBJECT
    Q_CLASSINFO("Unit", "Forms")
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    String Caption() const { return windowTitle(); }
    void setCaption(const String& caption) { setWindowTitle(caption); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void setClientWidth(int value);
    void setClientHeight(int value);

    // bsNone: no border and no title bar. Applied to the window before it is first shown.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TFormBorderStyle style);
    // poScreenCenter centres the window on its screen whenever the program shows it.
    TPosition Position() const { return position_; }
    void setPosition(TPosition position) { position_ = position; }
    // With ScreenSnap a move that ends within SnapBuffer pixels of an edge of the screen's work
    // area puts the window against that edge.
    bool ScreenSnap() const { return screenSnap_; }
    void setScreenSnap(bool value) { screenSnap_ = value; }
    int SnapBuffer() const { return snapBuffer_; }
    void setSnapBuffer(int value) { snapBuffer_ = value; }

    void Show() { show(); }
    void Hide() { hide(); }
    // Closes the form: the application's main form ends the message loop (once the running
    // handler has returned) and stays as it is until then; any other form is hidden. A close
    // through the window manager takes the same way.
    void Close();
    // Destroys the form later, from the message loop, once the handler running now is done.
    void Release() { deleteLater(); }

    // Sets the window flags from BorderStyle and from whether the form is the application's
    // main form without a task-bar button of its own. Hides a shown window (Qt's rule).
    void UpdateWindowFlags();

protected:
    // A private message posted to the form with gui::PostMessage; the default ignores it.
    virtual void Dispatch(TMessage& message);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
    bool screenSnap_ = false;
    int snapBuffer_ = 10;
    bool snapping_ = false;
    Qt::WindowFlags appliedFlags_;
};
