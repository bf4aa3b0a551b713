// The reference of the loader benchmarks: a bare Qt program that shows a window of the loader's
// size with the four labels of its splash (same texts, Arial 9), notes in the file named by its
// argument that the window has been painted (FirstPaintMarker) and quits.

#include "FirstPaintMarker.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qputenv("KOLVA_BENCH_PAINTED", argv[1]);
    FirstPaintMarker::InstallFromEnvironment([&app] { app.quit(); });
    QWidget window;
    window.resize(365, 95);
    const struct {
        const char* text;
        QRect bounds;
    } labels[] = {
        {"Een ogenblik geduld, Kolva wordt geladen...", {2, 3, 359, 12}},
        {"Internet beschikbaarheid: ", {8, 66, 108, 12}},
        {"...", {120, 66, 9, 12}},
        {"Een moment geduld a.u.b., er worden nieuwe applicatie onderdelen gedownload.",
         {8, 78, 351, 13}},
    };
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromUtf8(l.text), &window);
        label->setFont(QFont(QStringLiteral("Arial"), 9));
        label->setGeometry(l.bounds);
    }
    window.show();
    return app.exec();
}
