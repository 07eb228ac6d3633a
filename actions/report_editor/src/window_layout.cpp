// The template editor window's resize rule.
#include "report_editor/window_layout.h"

#include "report_editor/editor_support.h"

namespace report_editor {

// The side margin is everything the list leaves of the width, left and right together: 195 with
// the list at 120 leaves 75 on the right.
WindowMargins MeasureMargins(int32_t windowWidth, int32_t windowHeight, const ControlRect& list) {
    return {windowHeight - list.top - list.height, windowWidth - list.width};
}

WindowLayout ResizeLayout(int32_t width, int32_t height, const WindowMargins& margins,
                          const ControlRect& list, const ControlRect& ok,
                          const ControlRect& cancel, const ControlRect& help) {
    WindowLayout layout;
    layout.list = list;
    layout.ok = ok;
    layout.cancel = cancel;
    layout.help = help;
    // Both limits are strict: with margins 195 and 585 and list top 1200, 781 by 2371 is the
    // smallest size laid out. Below that the rectangles return unchanged.
    if (!(width > margins.side + margins.bottom && list.top + 2 * margins.bottom < height))
        return layout;
    layout.lowerVisible = true;
    layout.list.width = width - margins.side;
    layout.list.height = height - list.top - margins.bottom;
    const int32_t gap = RoundHalfEven(help.width / 12.0);
    // A third of the button height below the list's new bottom edge.
    const int32_t rowTop = RoundHalfEven(help.height / 3.0 + height - margins.bottom);
    // Placed from right to left, since each button needs the left edge of the one before.
    layout.help.left = layout.list.left + layout.list.width - help.width;
    layout.cancel.left = layout.help.left - gap - cancel.width;
    layout.ok.left = layout.cancel.left - gap - ok.width;
    layout.help.top = layout.cancel.top = layout.ok.top = rowTop;
    return layout;
}

}  // namespace report_editor
