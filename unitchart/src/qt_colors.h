// Colours of the settings (0x00BBGGRR) as Qt colours and back, for the window and the sheet.
#pragma once

#include "unitchart/draw_setting_params.h"

#include <QColor>

namespace unitchart {

inline QColor colorOf(COLORREF c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

inline COLORREF colorRefOf(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
           (static_cast<COLORREF>(c.blue()) << 16);
}

}  // namespace unitchart
