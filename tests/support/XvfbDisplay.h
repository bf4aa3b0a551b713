#pragma once
// A real X server for a test: Xvfb on a display number of its own, stopped with the object.

#include <QByteArray>
#include <QProcess>

namespace kolva::test {

class XvfbDisplay {
public:
    // Starts Xvfb and waits (boundedly) until its socket is there; available() is false when
    // Xvfb is not installed or did not come up.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool available() const { return available_; }
    // The value for DISPLAY, e.g. ":57".
    QByteArray display() const { return display_; }

private:
    QProcess server_;
    QByteArray display_;
    bool available_ = false;
};

} // namespace kolva::test
