// The loader with its seams chosen by the environment, for the tests of the start-up sequence:
// copied into a test installation as Kolva.exe, it runs the real window and sequence.
//
//   KOLVA_PROBE_CONNECTION  trNietBeschikbaar | trTimeout | trBeschikbaar: the test's answer;
//                           raise: the test fails with EOSError "Netwerk weigert";
//                           bad_alloc, system_error: with that standard failure
//   KOLVA_PROBE_CLOSE       1: the test clicks the X button first, as a user closing the window,
//                           and records whether the window is still shown
//   KOLVA_PROBE_COMPONENT   run: the check reports a status and returns;
//                           raise: it fails with Exception "Component weigert"
//   KOLVA_PROBE_STOP_AFTER_MS  the user double-clicks the logo and clicks the X button this
//                           many milliseconds after the start, whatever runs then
//   KOLVA_PROBE_RECORD      file that gets a line for each seam that runs

#include "loader/Program.h"
#include "loader/fMain.h"
#include "platform/gui/Application.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QTimer>
#include <cerrno>
#include <new>
#include <system_error>

namespace {

void record(const char* line) {
    QFile file(qEnvironmentVariable("KOLVA_PROBE_RECORD"));
    if (file.open(QIODevice::Append))
        file.write(QByteArray(line) + '\n');
}

void prepare(TfrmMain& form) {
    bool stopAfterSet = false;
    const int stopAfterMs =
        qEnvironmentVariableIntValue("KOLVA_PROBE_STOP_AFTER_MS", &stopAfterSet);
    if (stopAfterSet) {
        QTimer::singleShot(stopAfterMs, &form, [&form] {
            form.imgLogo->OnDblClick(form.imgLogo);
            form.btnExit->Click();
        });
    }
    const QByteArray connection = qgetenv("KOLVA_PROBE_CONNECTION");
    if (!connection.isEmpty()) {
        form.setConnectionTest([&form, connection] {
            record("connection test");
            if (qgetenv("KOLVA_PROBE_CLOSE") == "1") {
                form.btnExit->Click();
                Application->ProcessMessages();
                record(form.isVisible() ? "shown after close" : "hidden by close");
            }
            if (connection == "raise")
                throw EOSError(QStringLiteral("Netwerk weigert"));
            if (connection == "bad_alloc")
                throw std::bad_alloc();
            if (connection == "system_error")
                throw std::system_error(ENOSPC, std::generic_category(), "Schijf vol");
            if (connection == "trTimeout")
                return TestResultaatT::trTimeout;
            return connection == "trBeschikbaar" ? TestResultaatT::trBeschikbaar
                                                 : TestResultaatT::trNietBeschikbaar;
        });
    }
    const QByteArray component = qgetenv("KOLVA_PROBE_COMPONENT");
    if (!component.isEmpty()) {
        form.setComponentCheck([component](TfrmMain& owner) {
            record("component check");
            owner.VantuStatus(&owner, QStringLiteral("Vantu wordt gecontroleerd"));
            if (component == "raise")
                throw Exception(QStringLiteral("Component weigert"));
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunLoader(argc, argv, prepare);
}
