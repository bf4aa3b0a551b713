// Makes the desktop icon from the loader's logo: the square around the chart at the logo's left
// (logo/make_logo.cpp draws it within x 9..51, y 18..56), scaled to the icon's size and saved as
// PNG.
//
//     kolva_make_icon <logo.bmp> <icon.png> <size>

#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kolva_make_icon LOGO.bmp ICON.png SIZE\n");
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    const int size = std::atoi(argv[3]);
    if (logo.isNull() || size <= 0) {
        std::fprintf(stderr, "kolva_make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QRect chart(5, 12, 50, 50);
    const QImage icon = logo.copy(chart)
                            .convertToFormat(QImage::Format_RGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "kolva_make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
