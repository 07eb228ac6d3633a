// Where an owner-drawn button of the Settings dialog puts its bitmap and its text: the bitmap
// centred horizontally with its top at half the item height minus half of (bitmap height + the
// font's character height), the text line starting the font's descent below the bitmap; a
// pressed item shifts both one pixel right and down. Integer halves drop their remainders.
#pragma once

#include "report_panel/panel_layout.h"

namespace report_panel {

struct BitmapButtonLayout {
    PanelRect bitmap;
    PanelRect textLine;  // the text is centred horizontally in it
};

BitmapButtonLayout LayOutBitmapButton(int itemWidth, int itemHeight, int bitmapWidth,
                                      int bitmapHeight, int fontHeight, int fontDescent,
                                      bool pressed);

}  // namespace report_panel
