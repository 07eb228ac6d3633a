// The clipboard message popup without a window: the text it shows and where it appears. The
// position of the last popup is kept as one 32-bit value (x low word, bottom high word) so the next
// one stacks above it.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>

namespace quillon {

inline constexpr int kPopupMaxLines = 12;

// The copied text cut after its twelfth line break with "... etc." appended when it has more
// lines, in double quotes, followed by the text of string 61452.
CORVANE_QUILLON_EXPORT std::string messagePopupText(const std::string& copied);

struct PopupRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PopupRect&) const = default;
};

struct PopupPlacement {
    PopupRect window;  // 15 pixels taller than the text area
    PopupRect text;    // the static's (x, y, width, height) as a rectangle in the window
};

// Places a popup whose text is `textWidth` wide (its widest line) and `lines` lines of
// `lineHeight`, given the stored position and the desktop rectangle.
CORVANE_QUILLON_EXPORT PopupPlacement placeMessagePopup(uint32_t storedPosition, int textWidth, int lines,
                                                        int lineHeight, const PopupRect& desktop);

// The value stored after a popup closes: its window's left | (bottom << 16).
CORVANE_QUILLON_EXPORT uint32_t popupPositionValue(const PopupRect& window);

}  // namespace quillon
