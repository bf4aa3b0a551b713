// The example of the page Kolva::gui (docs/api/gui.md), compiled by scripts/consumer-check.sh.

#include "platform/gui/MessageBox.h"

bool SaveUnattended() {
    //! [example]
    // While the program runs unattended every box is answered with Yes, and none is shown.
    const gui::TMessageBoxHandler previous =
        gui::SetMessageBoxHandler([](const String& /*text*/, const String& /*caption*/,
                                     unsigned /*flags*/) { return IDYES; });
    const int answer = gui::MessageBox(QStringLiteral("Het advies opslaan?"),
                                       QStringLiteral("Rapport"), MB_YESNO | MB_ICONQUESTION);
    gui::SetMessageBoxHandler(previous);
    return answer == IDYES;
    //! [example]
}
