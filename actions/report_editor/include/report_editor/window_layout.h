// The template editor window's controls in twips (the design client area is 8490 x 5760) and its
// rule on resize: the list takes the new size, the OK, Cancel and Help row follows its bottom
// right corner; a window too small for them hides the list and that row.
#pragma once

#include <cstdint>

namespace report_editor {

struct ControlRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

inline constexpr int32_t kTwipsPerPixel = 15;  // 96 dots per inch
inline constexpr int32_t kDesignWidth = 8490;
inline constexpr int32_t kDesignHeight = 5760;
inline constexpr ControlRect kInsertRect{120, 120, 1455, 975};
inline constexpr ControlRect kSettingsRect{1680, 120, 1455, 975};
inline constexpr ControlRect kDisplayRect{3240, 360, 2895, 495};
inline constexpr ControlRect kListRect{120, 1200, 8295, 3975};
inline constexpr ControlRect kOkRect{3840, 5280, 1455, 375};
inline constexpr ControlRect kCancelRect{5400, 5280, 1455, 375};
inline constexpr ControlRect kHelpRect{6960, 5280, 1455, 375};

// The margins measured once when the window loads.
struct WindowMargins {
    int32_t bottom = 0;  // window height - list top - list height
    int32_t side = 0;    // window width - list width
};

WindowMargins MeasureMargins(int32_t windowWidth, int32_t windowHeight, const ControlRect& list);

struct WindowLayout {
    bool lowerVisible = false;  // the list and the OK, Cancel and Help row
    ControlRect list;
    ControlRect ok, cancel, help;
};

// The layout for a window of `width` x `height`, from the controls as they stand (the list's left
// and top, the buttons' sizes) and the margins; rounding halves to even.
WindowLayout ResizeLayout(int32_t width, int32_t height, const WindowMargins& margins,
                          const ControlRect& list, const ControlRect& ok,
                          const ControlRect& cancel, const ControlRect& help);

}  // namespace report_editor
