#pragma once
// Colours and fonts as the system's windows describe them.

#include "platform/rtl/String.h"

#include <QColor>
#include <QFont>
#include <QImage>

using TColor = QColor;

inline const TColor clBlack{0, 0, 0};
inline const TColor clGray{128, 128, 128};
inline const TColor clWhite{255, 255, 255};

// The desktop's colours of button faces and window text, read from the application's palette
// (so they follow the desktop theme); valid once the application object exists.
TColor clBtnFace();
TColor clWindowText();
// The background of input fields and the text of disabled controls, from the same palette.
TColor clWindow();
TColor clGrayText();

// Character sets are kept for fidelity; text is Unicode here, so they do not change rendering.
enum TFontCharset { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font by the system's description: a face name, the character height in pixels, a colour.
struct TFont {
    String Name = QStringLiteral("MS Sans Serif");
    int Height = 11;
    TColor Color = clWindowText();
    TFontCharset Charset = DEFAULT_CHARSET;
    TFontStyles Style = 0;

    // The Qt font for this description. The Windows faces are not installed here: "Arial" and
    // "MS Sans Serif" fall back to Liberation Sans, which has Arial's metrics.
    QFont toQFont() const;

    bool operator==(const TFont&) const = default;
};

// A picture in memory: 32-bit RGB pixels, or 8-bit indexes into a palette. Resizing keeps the
// pixels that still fit and makes the new ones white.
class TBitmap {
public:
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    void setWidth(int width) { SetSize(width, Height()); }
    void setHeight(int height) { SetSize(Width(), height); }
    void SetSize(int width, int height);

    // The palette of an 8-bit bitmap; empty for 32-bit RGB. Setting one makes a bitmap that has
    // a size 8-bit, with the colours nearest to its pixels; an empty one makes it 32-bit again.
    QList<QRgb> Palette() const { return image_.colorTable(); }
    void setPalette(const QList<QRgb>& palette);

    // The pixels, to draw on with a QPainter (the canvas) or to read.
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};
