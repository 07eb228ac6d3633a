// The monitor's layout arithmetic.
#include "watchpane/pane_layout.h"

#include <algorithm>

namespace watchpane {

namespace {
// Computes where the pane's parts lie and how many lines and cells fit, from font metrics and
// client size alone, with no stored state. The height constants of LineY, GridLines and LayoutPane
// depend on each other: grid text starts at 4h + 41 and must end at the scroll bar's bottom, 2h +
// 18 above the client's, which gives the 6h + 59 in GridLines. Change them together.
constexpr int kMargin = 15;
constexpr int kButtonWidth = 120;
constexpr int kButtonGap = 10;
constexpr int kWideButtonsFrom = 409;  // client widths above this get fixed-size buttons
}  // namespace

PaneRect RadioRect(const PaneMetrics& m, int width, int row, int column, int columns) {
    const int span = std::max(0, width - 2 * kMargin);
    const int top = kMargin + row * (m.h + 4);
    // Multiplying before dividing lets neighbours share an edge despite rounding: width 130 and 3
    // columns give edges 15, 48, 81 and 115.
    return {kMargin + span * column / columns, top, kMargin + span * (column + 1) / columns,
            top + m.h + 4};
}

int LineY(const PaneMetrics& m, int k) {
    return 4 * m.h + 41 + k * m.fontHeight;
}

int GridLines(const PaneMetrics& m, int height) {
    if (m.fontHeight <= 0) return 0;
    return std::max(0, (height - (6 * m.h + 59)) / m.fontHeight);
}

int GridCharColumns(const PaneMetrics& m, int width, int labelWidth) {
    if (m.charWidth <= 0) return 0;
    return std::max(0, (width - labelWidth - 55) / m.charWidth);
}

int CellsPerLine(int charColumns, int cellWidth) {
    if (cellWidth <= 0) return 1;
    // One blank separates cells, so n cells take n * (cellWidth + 1) - 1 columns: 80 columns at
    // width 6 hold 81 / 7 = 11. One cell is given even when it does not fit.
    return std::max(1, (charColumns + 1) / (cellWidth + 1));
}

PaneLayout LayoutPane(const PaneMetrics& m, int width, int height) {
    PaneLayout l;
    const int h = m.h;
    l.edit = {kMargin, kMargin, width - kMargin, h + 19};
    l.editShown = height >= 2 * h + 48;
    l.rowShown[0] = height >= 4 * h + 41;
    l.rowShown[1] = height >= 5 * h + 45;
    l.rowShown[2] = height >= 6 * h + 49;

    l.scrollBar = {width - 30, m.fontHeight + 4 * h + 41, width - 15, height - (2 * h + 18)};
    l.scrollBarShown = height >= 2 * (m.fontHeight + 3 * h) + 59;
    l.gridShown = l.scrollBarShown;

    int buttonWidth = kButtonWidth;
    int gap = kButtonGap;
    if (width <= kWideButtonsFrom) {
        // At width 350 the gap is 100 / 5 = 20 and a button (350 - 40 - 30) / 3 = 93 wide.
        gap = ((width - 50) / 3) / 5;
        buttonWidth = (width - 2 * gap - 30) / 3;
    }
    const int top = height - 2 * h - 8;
    const int bottom = height - h - 4;
    int right = width - kMargin;
    // Placed from the right edge, so spare pixels from rounding end up at the left.
    for (int i = 2; i >= 0; --i) {
        l.buttons[i] = {right - buttonWidth, top, right, bottom};
        right -= buttonWidth + gap;
    }
    l.buttonsShown = height >= h + 34;

    l.frame = {13, 4 * h + 39, width - 38, height - (2 * h + 16)};
    l.headerY = LineY(m, 0);
    l.statusY = height - h - 4;
    l.status = {kMargin, l.statusY, width - kMargin, l.statusY + h};
    return l;
}

}  // namespace watchpane
