// The reference of the loader benchmark: a bare Qt program that opens a window, notes in the file
// named by its argument that the window is up, and quits.

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget window;
    window.resize(400, 300);
    window.show();
    const QString marker = QFile::decodeName(argv[1]);
    QTimer::singleShot(0, &app, [&] {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write("started\n");
        app.quit();
    });
    return app.exec();
}
