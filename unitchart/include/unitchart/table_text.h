// Texts of the device table in its face. A face written with a leading "@" is a vertical face:
// the font is the face without the "@" and each text runs from top to bottom, full-width
// (East Asian) characters upright and the others, and the long marks and brackets of the
// full-width forms, turned a quarter to the right, as a vertical face of the Windows desktop
// draws them.
#pragma once

#include "unitchart/export.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <string>

class QPainter;

namespace unitchart {

struct STableFace {
    QString family;  // the face to match, without the "@"
    bool vertical = false;
};

// Splits a stored face name ("@ＭＳ ゴシック" gives "ＭＳ ゴシック", vertical).
CORVANE_UNITCHART_EXPORT STableFace TableFaceOf(const std::string& faceName);

// True when `c` stands upright in a vertical text: full-width and wide characters, except the
// long marks and brackets that a vertical face turns with the line.
CORVANE_UNITCHART_EXPORT bool StandsUprightInVerticalText(char32_t c);

// Draws `text` with its top-left corner at (x, top): left to right, or in a vertical face top to
// bottom in a line as wide as the font's height. Returns the rectangle the text takes.
CORVANE_UNITCHART_EXPORT QRect DrawTableText(QPainter& painter, const QFont& font, bool vertical,
                                             int x, int top, const QString& text);

}  // namespace unitchart
