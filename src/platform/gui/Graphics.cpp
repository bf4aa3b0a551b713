#include "platform/gui/Graphics.h"

#include <QGuiApplication>
#include <QPalette>

TColor clBtnFace() {
    return QGuiApplication::palette().color(QPalette::Button);
}

TColor clWindowText() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QFont TFont::toQFont() const {
    QFont font;
    font.setFamilies({Name, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(Height);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}
