// Draws the splash window as it first appears, offscreen, into the picture file named by the
// one argument (the README's picture is made this way).

#include "loader/fMain.h"
#include "platform/gui/Messages.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s picture.png\n", argv[0]);
        return 2;
    }
    // An empty registry of its own: the picture shows the default product name.
    QTemporaryDir registry;
    qputenv("KOLVA_REGISTRY_DIR", registry.path().toLocal8Bit());
    TfrmMain form;
    // The picture shows the window before its sequence runs.
    QCoreApplication::removePostedEvents(&form, gui::MessageEventType(WM_LOADER_START));
    form.show();
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
