/*
 * Reads theme colours from the Qt palette, turns font descriptions into QFont, and resizes or
 * recolours a bitmap by replacing its QImage.
 */
#include "platform/gui/Graphics.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

TColor clBtnFace() {
    return QGuiApplication::palette().color(QPalette::Button);
}

TColor clWindowText() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

TColor clWindow() {
    return QGuiApplication::palette().color(QPalette::Base);
}

TColor clGrayText() {
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

QFont TFont::toQFont() const {
    QFont font;
    font.setFamilies({Name, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, unlike one in points, does not vary with the screen's logical DPI.
    font.setPixelSize(Height);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height())
        return;
    // The copy is made in RGB32 because QPainter cannot draw on an Indexed8 image.
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(Qt::white);
    if (!image_.isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, image_);
    }
    // A palette bitmap goes back to its own colour table, so if that has no white the new area
    // takes the nearest colour it has.
    image_ = image_.format() == QImage::Format_Indexed8
                 ? resized.convertToFormat(QImage::Format_Indexed8, image_.colorTable())
                 : resized;
}

void TBitmap::setPalette(const QList<QRgb>& palette) {
    // Without pixels there is nothing to convert, so a palette set before the size is not kept.
    if (image_.isNull())
        return;
    image_ = palette.isEmpty() ? image_.convertToFormat(QImage::Format_RGB32)
                               : image_.convertToFormat(QImage::Format_Indexed8, palette);
}
