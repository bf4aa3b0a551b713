#pragma once
// Colours and fonts as the system's windows describe them.

#include "platform/rtl/String.h"

#include <QColor>
#include <QFont>

using TColor = QColor;

inline const TColor clBlack{0, 0, 0};
inline const TColor clGray{128, 128, 128};
inline const TColor clWhite{255, 255, 255};

// The desktop's colours of button faces and window text, read from the application's palette
// (so they follow the desktop theme); valid once the application object exists.
TColor clBtnFace();
TColor clWindowText();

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
