// The owner-drawn button's arithmetic.
#include "report_panel/bitmap_button_layout.h"

namespace report_panel {

// Centres a bitmap in the button with a full-width text line under it, and moves both one pixel
// right and down while pressed.
BitmapButtonLayout LayOutBitmapButton(int itemWidth, int itemHeight, int bitmapWidth,
                                      int bitmapHeight, int fontHeight, int fontDescent,
                                      bool pressed) {
    const int shift = pressed ? 1 : 0;
    BitmapButtonLayout layout;
    layout.bitmap.left = itemWidth / 2 - bitmapWidth / 2 + shift;
    // Bitmap and text height are centred together: 64 high with a 32 bitmap and 16 font gives 32 -
    // 24 = 8.
    layout.bitmap.top = itemHeight / 2 - (bitmapHeight + fontHeight) / 2 + shift;
    layout.bitmap.width = bitmapWidth;
    layout.bitmap.height = bitmapHeight;
    layout.textLine.left = shift;
    layout.textLine.top = layout.bitmap.bottom() + fontDescent;
    layout.textLine.width = itemWidth;
    layout.textLine.height = fontHeight;
    return layout;
}

}  // namespace report_panel
