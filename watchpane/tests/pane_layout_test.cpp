// The monitor's layout as functions of the font heights and the client rectangle.
#include "watchpane/pane_layout.h"

#include <gtest/gtest.h>

using namespace watchpane;

namespace {

// Each metric differs from the others, so a formula that mixes up two of them gives another
// number.
constexpr PaneMetrics kMetrics{16, 15, 8};  // h, display line height, character width

TEST(PaneLayoutTest, RowsEditButtonsAndGridHideAtTheirHeights) {
    struct Case {
        int height;
        bool row1, row2, row3, edit, buttons, grid;
    };
    const int h = kMetrics.h;
    // The grid needs room for two display lines: 2 * (15 + 48) + 59 = 185, and GridLines at 185
    // gives (185 - 155) / 15 = 2, while at 184 it gives 1.
    const int gridFrom = 2 * (kMetrics.fontHeight + 3 * h) + 59;
    // Heights come in pairs on either side of a threshold, so an off-by-one in a comparison fails
    // one of the two. As the window shrinks, the grid goes first, then rows 3, 2 and 1, then the
    // edit, and the buttons last.
    const Case cases[] = {
        {6 * h + 49, true, true, true, true, true, false},
        {6 * h + 48, true, true, false, true, true, false},
        {5 * h + 45, true, true, false, true, true, false},
        {5 * h + 44, true, false, false, true, true, false},
        {4 * h + 41, true, false, false, true, true, false},
        {4 * h + 40, false, false, false, true, true, false},
        {2 * h + 48, false, false, false, true, true, false},
        {2 * h + 47, false, false, false, false, true, false},
        {h + 34, false, false, false, false, true, false},
        {h + 33, false, false, false, false, false, false},
        {gridFrom, true, true, true, true, true, true},
        {gridFrom - 1, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        const PaneLayout l = LayoutPane(kMetrics, 600, c.height);
        EXPECT_EQ(l.rowShown[0], c.row1) << c.height;
        EXPECT_EQ(l.rowShown[1], c.row2) << c.height;
        EXPECT_EQ(l.rowShown[2], c.row3) << c.height;
        EXPECT_EQ(l.editShown, c.edit) << c.height;
        EXPECT_EQ(l.buttonsShown, c.buttons) << c.height;
        EXPECT_EQ(l.scrollBarShown, c.grid) << c.height;
        EXPECT_EQ(l.gridShown, c.grid) << c.height;
    }
}

TEST(PaneLayoutTest, ButtonsAreFixedAbove409PixelsAndShareTheWidthBelow) {
    // 410 is the narrowest width that holds three buttons of 120, two gaps of 10 and two margins
    // of 15.
    const PaneLayout wide = LayoutPane(kMetrics, 410, 400);
    EXPECT_EQ(wide.buttons[2], (PaneRect{275, 400 - 40, 395, 400 - 20})) << "Help rightmost";
    EXPECT_EQ(wide.buttons[1], (PaneRect{145, 360, 265, 380}));
    EXPECT_EQ(wide.buttons[0], (PaneRect{15, 360, 135, 380}));
    const PaneLayout narrow = LayoutPane(kMetrics, 409, 400);
    // Both divisions truncate: 359 / 3 = 119, then 119 / 5 = 23.
    const int gap = ((409 - 50) / 3) / 5;          // 23
    // The three buttons take what the gaps and margins leave, 333 / 3, so 3 * 111 + 2 * 23 + 30
    // fills the 409 pixels exactly.
    const int width = (409 - 2 * gap - 30) / 3;    // 111
    EXPECT_EQ(narrow.buttons[2], (PaneRect{394 - width, 360, 394, 380}));
    EXPECT_EQ(narrow.buttons[1].right, 394 - width - gap);
    EXPECT_EQ(narrow.buttons[0].width(), width);
}

TEST(PaneLayoutTest, FrameScrollBarEditStatusAndGridSize) {
    const int h = kMetrics.h;
    const PaneLayout l = LayoutPane(kMetrics, 700, 500);
    EXPECT_EQ(l.frame, (PaneRect{13, 4 * h + 39, 700 - 38, 500 - (2 * h + 16)}));
    EXPECT_EQ(l.scrollBar, (PaneRect{670, 15 + 4 * h + 41, 685, 500 - (2 * h + 18)}));
    EXPECT_EQ(l.edit, (PaneRect{15, 15, 685, h + 19}));
    EXPECT_EQ(l.statusY, 500 - h - 4);
    EXPECT_EQ(l.headerY, 4 * h + 41);
    EXPECT_EQ(LineY(kMetrics, 2), 4 * h + 41 + 30);
    EXPECT_EQ(GridLines(kMetrics, 500), (500 - (6 * h + 59)) / 15);
    // The formula is negative here, 100 - 155, so the count has to be held at zero.
    EXPECT_EQ(GridLines(kMetrics, 100), 0);
    EXPECT_EQ(GridCharColumns(kMetrics, 700, 80), (700 - 80 - 55) / 8);
    // Cells are separated by one character and the last needs none after it: 20 * 5 + 19 = 119, so
    // 118 loses a cell.
    EXPECT_EQ(CellsPerLine(119, 5), 20);
    EXPECT_EQ(CellsPerLine(118, 5), 19);
    EXPECT_EQ(CellsPerLine(2, 5), 1) << "at least one cell";
    EXPECT_EQ(RadioRect(kMetrics, 700, 3, 3, 4), (PaneRect{15 + 670 * 3 / 4, 15 + 3 * (h + 4),
                                                           685, 15 + 3 * (h + 4) + h + 4}));
}

}  // namespace
