// Draws the loader's logo: 363 x 93 pixels with an 8-bit palette, saved as a Windows bitmap.
// Run once after changing the drawing (target kolva_make_logo); the result, logo.bmp, is kept
// in the source tree and carried by the program as a resource.
//
// The splash window lays its texts over the picture: a loading line across the top, the
// connection state and the download status at the bottom left and a close button at the top
// right. The picture keeps those places light and quiet.

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QColor navy(0x1f, 0x3a, 0x5f);
const QColor teal(0x2a, 0x9d, 0x8f);
const QColor sand(0xe9, 0xc4, 0x6a);
const QColor paper(0xf7, 0xf9, 0xfb);

void drawBackground(QPainter& p) {
    p.fillRect(0, 0, 363, 93, paper);
    QLinearGradient band(0, 18, 0, 62);
    band.setColorAt(0, QColor(0xe4, 0xee, 0xf5));
    band.setColorAt(1, QColor(0xd2, 0xe3, 0xee));
    p.fillRect(0, 18, 363, 44, band);
    p.fillRect(0, 62, 363, 2, teal);
}

// Three rising bars and a curve over them: savings that grow.
void drawEmblem(QPainter& p) {
    const int base = 56;
    const int heights[] = {14, 22, 31};
    for (int i = 0; i < 3; ++i)
        p.fillRect(14 + i * 11, base - heights[i], 8, heights[i], i == 2 ? teal : navy);
    QPainterPath curve;
    curve.moveTo(10, 44);
    curve.cubicTo(22, 40, 34, 30, 50, 20);
    p.setPen(QPen(sand, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

void drawWordmark(QPainter& p) {
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(34);
    name.setBold(true);
    p.setFont(name);
    p.setPen(navy);
    p.drawText(QRect(62, 18, 150, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kolva"));

    QFont tagline(QStringLiteral("Liberation Sans"));
    tagline.setPixelSize(11);
    tagline.setItalic(true);
    p.setFont(tagline);
    p.setPen(teal);
    p.drawText(QRect(170, 18, 180, 44), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("financieel advies"));
}

// The 256 colours the drawing uses most; the rarer shades of its smoothed edges take the
// nearest of them.
QList<QRgb> mostUsedColours(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QList<std::pair<int, QRgb>> byUse;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byUse.append({it.value(), it.key()});
    std::sort(byUse.begin(), byUse.end(), std::greater<>());
    QList<QRgb> table;
    for (qsizetype i = 0; i < byUse.size() && i < 256; ++i)
        table.append(byUse[i].second);
    return table;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s logo.bmp\n", argv[0]);
        return 2;
    }
    QImage canvas(363, 93, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(painter);
    drawEmblem(painter);
    drawWordmark(painter);
    painter.end();

    const QImage indexed = canvas.convertToFormat(QImage::Format_Indexed8, mostUsedColours(canvas),
                                                  Qt::ThresholdDither);
    if (!indexed.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
