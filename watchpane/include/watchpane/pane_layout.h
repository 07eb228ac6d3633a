// Where the monitor's controls and grid go, as functions of the dialog font height h, the
// display font's line height and character width, and the client rectangle. Pixels throughout.
#pragma once

#include "watchpane/export.h"

namespace watchpane {

struct PaneRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PaneRect&) const = default;
};

struct PaneMetrics {
    int h = 0;           // height of the dialog font
    int fontHeight = 0;  // line height of the display font
    int charWidth = 0;   // widest digit or capital letter of the display font
};

struct PaneLayout {
    PaneRect edit;  // 1003
    bool editShown = false;
    PaneRect scrollBar;  // 1004
    bool scrollBarShown = false;
    bool gridShown = false;         // nothing is painted while the scroll bar is hidden
    PaneRect buttons[3];            // Polling Time, Exit, Help, left to right
    bool buttonsShown = false;
    bool rowShown[3] = {};          // radio rows 1, 2, 3 (by height; row 3 also needs 16/32 Bit)
    PaneRect frame;                 // the black frame of the grid
    int headerY = 0;                // the header line
    int statusY = 0;                // top of the status line
    PaneRect status;
};

// The layout of a client area of `width` × `height` (origin 0, 0).
CORVANE_WATCHPANE_EXPORT PaneLayout LayoutPane(const PaneMetrics& m, int width, int height);

// Row r (1 to 3) of the radio buttons, column c (0-based) of `columns` (3 or 4).
CORVANE_WATCHPANE_EXPORT PaneRect RadioRect(const PaneMetrics& m, int width, int row, int column,
                                            int columns);

// y of text line k of the grid (0 the header).
CORVANE_WATCHPANE_EXPORT int LineY(const PaneMetrics& m, int k);

// Text lines of the grid, the header included: (height - (6h + 59)) / fontHeight, at least 0.
CORVANE_WATCHPANE_EXPORT int GridLines(const PaneMetrics& m, int height);
// Character columns right of the label column: (width - labelWidth - 55) / charWidth, at least 0.
CORVANE_WATCHPANE_EXPORT int GridCharColumns(const PaneMetrics& m, int width, int labelWidth);
// Cells per line for cells of `cellWidth` characters and one blank between cells; at least 1.
CORVANE_WATCHPANE_EXPORT int CellsPerLine(int charColumns, int cellWidth);

}  // namespace watchpane
