// Text and placement of the clipboard message popup.
#include "quillon/message_popup_layout.h"

#include "quillon/strings.h"

#include <algorithm>

namespace quillon {
namespace {

// Makes the text of the popup shown after a copy and works out its rectangles from a stored
// position, the text size and the desktop. The stored position packs x in the low and y in the
// high 16 bits, the form messagePopupPositionValue's counterpart below, popupPositionValue,
// produces.
constexpr int kMinWidth = 50;
constexpr int kExtraHeight = 20;
constexpr int kBottomMargin = 50;
constexpr int kGapAbove = 10;
constexpr int kWindowExtraHeight = 15;

}  // namespace

std::string messagePopupText(const std::string& copied) {
    std::string shown = copied;
    size_t breaks = 0;
    for (size_t i = 0; i < copied.size(); ++i) {
        // The count rises only at a line break, because the left test decides first for other
        // characters.
        if (copied[i] != '\n' || ++breaks < kPopupMaxLines) continue;
        // A break that ends the text cuts nothing off, so no note is added.
        if (i + 1 < copied.size()) shown = copied.substr(0, i + 1) + "... etc.";
        break;
    }
    return "\"" + shown + "\"" + quillonStrings().text(kStringCopiedToClipboard);
}

PopupPlacement placeMessagePopup(uint32_t storedPosition, int textWidth, int lines, int lineHeight,
                                 const PopupRect& desktop) {
    // The signed cast keeps positions left of or above the origin: 0xFFF6 becomes -10.
    int x = static_cast<int16_t>(storedPosition & 0xFFFF);
    const int y = static_cast<int16_t>(storedPosition >> 16);
    int width = std::max(textWidth, kMinWidth);
    int height = lineHeight * lines + kExtraHeight;

    if (x + 10 > desktop.right || x < desktop.left) x = 0;
    int top = (y > desktop.bottom - kBottomMargin || y - height < 0) ? desktop.bottom - height - kBottomMargin
                                                                      : y - height - kGapAbove;
    if (x + width > desktop.right) {
        const int newWidth = std::max(desktop.right - x, 1);
        // Room for the wrapped text: width 300 squeezed to 100 with lineHeight 16 adds (3 + 1) *
        // 16 = 64.
        const int grow = (width / newWidth + 1) * lineHeight;
        width = newWidth;
        height += grow;
        top = std::max(top - grow, 0);
    }
    PopupPlacement placement;
    placement.window = {x, top, x + width, top + height + kWindowExtraHeight};
    placement.text = {10, 5, width, 5 + height};
    return placement;
}

uint32_t popupPositionValue(const PopupRect& window) {
    return (static_cast<uint32_t>(window.left) & 0xFFFF) | (static_cast<uint32_t>(window.bottom & 0xFFFF) << 16);
}

}  // namespace quillon
