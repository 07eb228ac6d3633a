// The command panel window's logic: geometry, the runtime grid, assign toggling, drag swaps,
// picks, the size written back, work-area clamping and the menu's commands.
#include "report_panel/panel_layout.h"

#include "report_panel/panel_texts.h"

#include "command_line_maker.h"

#include <gtest/gtest.h>

using namespace report_panel;

using report_panel_test::line;

namespace {

// Checks the panel window's logic without a window: the model gets cell positions, sizes and
// clicks as plain numbers and answers with commands, labels and button states. One grid of at most
// 10 x 7 lies behind three modes. At runtime a click returns the command to send, in assign mode
// it places or removes the current line, and in arrange mode a drag swaps cells and a pick fills
// one. The geometry converts between columns and pixels, and the write-back relies on it to turn a
// window size into a grid size.
TEST(PanelGeometryTest, CellRectanglesAndEdgesFollowTheTwoTemplateButtons) {
    // The two buttons lie one step apart both ways, so the column step is 70 - 10 = 60 and the row
    // step 60 - 20 = 40.
    const PanelGeometry g(PanelRect{10, 20, 50, 30}, PanelRect{70, 60, 50, 30});
    // A cell starts 2 pixels left of and above its button and is 2 larger each way: 10 - 2 = 8 and
    // 50 + 2 = 52.
    EXPECT_EQ(g.cellRect(0, 0), (PanelRect{8, 18, 52, 32}));
    EXPECT_EQ(g.cellRect(2, 1), (PanelRect{10 + 120 - 2, 20 + 40 - 2, 52, 32}));
    EXPECT_EQ(g.columnRight(0), 60);
    EXPECT_EQ(g.columnRight(9), 60 + 9 * 60);
    EXPECT_EQ(g.rowBottom(6), 50 + 6 * 40);
    // The right edge of the third column, 60 + 2 * 60 = 180, plus a margin of 10 gives 190; the
    // height below uses a margin of 20.
    EXPECT_EQ(g.clientWidthFor(3), 60 + 2 * 60 + 10);
    EXPECT_EQ(g.clientHeightFor(2), 50 + 40 + 20);
}

TEST(PanelGeometryTest, ShrinkingToFourByThreeShowsExactlyThoseColumnsAndRows) {
    const PanelGeometry g = PanelGeometry::standard();
    // The size is made for 4 x 3, so counting columns and rows back from it must return the same
    // numbers.
    const int width = g.clientWidthFor(4), height = g.clientHeightFor(3);
    EXPECT_EQ(g.columnsShown(width), 4);
    EXPECT_EQ(g.rowsShown(height), 3);
    EXPECT_TRUE(g.cellShown(3, 2, width, height));
    EXPECT_FALSE(g.cellShown(4, 2, width, height));
    EXPECT_FALSE(g.cellShown(3, 3, width, height));
    // Two pixels short of a column's edge still show it; three do not.
    EXPECT_EQ(g.columnsShown(width - 2), 4);
    EXPECT_EQ(g.columnsShown(width - 3), 3);
    // However large the window is, the count stops at the grid's 10 columns and 7 rows.
    EXPECT_EQ(g.columnsShown(100000), 10);
    EXPECT_EQ(g.rowsShown(100000), 7);
    EXPECT_EQ(g.columnsShown(0), 0);
}

TEST(ClampToWorkAreaTest, APositionPartlyOffTheWorkAreaMovesInside) {
    // The area runs from 0 to 800 across and from 30 to 600 down, so a 200 x 150 window can start
    // at 600, 450 at most.
    const PanelRect area{0, 30, 800, 570};
    const struct {
        PanelPoint at, want;
    } cases[] = {
        {{10, 40}, {10, 40}},     // inside: unchanged
        {{750, 40}, {600, 40}},   // past the right edge
        {{-50, 40}, {0, 40}},     // left of the left edge
        {{10, 590}, {10, 450}},   // past the bottom
        {{10, 0}, {10, 30}},      // above the top
        {{790, 590}, {600, 450}}, // past both
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampToWorkArea(c.at, 200, 150, area), c.want) << c.at.x << "," << c.at.y;
    // Larger than the area: the left and top edges win.
    EXPECT_EQ(ClampToWorkArea({100, 100}, 900, 700, area), (PanelPoint{0, 30}));
    // Without a known work area the position comes back unchanged, even far outside a screen.
    EXPECT_EQ(ClampToWorkArea({-5, 5000}, 10, 10, std::nullopt), (PanelPoint{-5, 5000}));
}

TEST(RuntimePanelModelTest, ThreeByTwoWithTwoCellsHasJustThoseButtonsAndSendsTheirCommands) {
    CPanelLayoutModel panel("Daily");
    panel.SetRuntimeGridSize(3, 2);
    panel.SetRuntimeCell(1, 0, "Start", "#Copy Book,Morning", "");
    panel.SetRuntimeCell(2, 1, "Print", "#Print Book", "Sheet P");
    panel.SetRuntimeCell(10, 0, "Out", "#Close", "");  // outside the grid: ignored
    panel.SetRuntimeCell(0, 7, "Out", "#Close", "");
    std::vector<std::pair<int, int>> buttons;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 10; ++c)
            if (panel.HasButton(c, r)) buttons.emplace_back(c, r);
    // The list is filled row by row, so (1, 0) comes before (2, 1).
    EXPECT_EQ(buttons, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    const PanelGeometry& g = panel.geometry();
    EXPECT_EQ(panel.clientWidth(), g.clientWidthFor(3));
    EXPECT_EQ(panel.clientHeight(), g.clientHeightFor(2));
    // A click returns the text to send; a cell without a line returns no value, which differs from
    // an empty command.
    EXPECT_EQ(panel.PanelCellClicked(1, 0), std::optional<std::string>("#Copy Book,Morning"));
    EXPECT_EQ(panel.PanelCellClicked(0, 0), std::nullopt);
    EXPECT_FALSE(panel.RefreshButtonState(0, 0).shown);
    EXPECT_TRUE(panel.RefreshButtonState(2, 1).shown);
    EXPECT_EQ(panel.Label(2, 1), "Print");
}

TEST(RuntimePanelModelTest, ACellBeyondTheUsedGridHasNoButton) {
    CPanelLayoutModel panel("Daily");
    panel.SetRuntimeGridSize(2, 1);
    // The cell (5, 3) exists in the 10 x 7 storage but lies outside the 2 x 1 in use, so it must
    // not get a button.
    panel.SetRuntimeCell(5, 3, "Far", "#Show", "");
    EXPECT_FALSE(panel.HasButton(5, 3));
    panel.SetRuntimeGridSize(0, 99);
    EXPECT_EQ(panel.grid().columns(), 1);
    EXPECT_EQ(panel.grid().rows(), 7);
}

TEST(AssignModeTest, ClickPlacesTheCurrentLineThenEmptiesTheCellAndOtherLinesAreDisabled) {
    auto current = line("Mine");
    auto other = line("Other");
    CPanelGrid grid;
    grid.Set(4, 4, other);
    // The model works on the caller's grid through the pointer, so the test reads the result of a
    // click straight from that grid.
    CPanelLayoutModel panel(nullptr, current, &grid, "Daily", PanelMode::AssignMode);
    // No value comes back because a click in this mode changes the grid and sends nothing.
    EXPECT_EQ(panel.PanelCellClicked(0, 0), std::nullopt);
    EXPECT_EQ(grid.At(0, 0), current);
    EXPECT_TRUE(panel.RefreshButtonState(0, 0).enabled);
    panel.PanelCellClicked(0, 0);
    EXPECT_EQ(grid.At(0, 0), nullptr);
    // A cell taken by another line stays visible but cannot be clicked, which keeps that
    // assignment from being overwritten.
    EXPECT_FALSE(panel.RefreshButtonState(4, 4).enabled);
    EXPECT_TRUE(panel.RefreshButtonState(4, 4).shown);
    EXPECT_TRUE(panel.RefreshButtonState(1, 1).enabled);
    // While assigning, even the empty last cell has a button, since it has to be there to be
    // clicked.
    EXPECT_TRUE(panel.HasButton(9, 6));
}

// Puts "A" at (0, 0) and "B" at (3, 2). The list has to keep both lines for as long as the grid is
// used, because the cells do not keep them alive.
class ArrangeModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_list.Add(line("A"));
        m_list.Add(line("B"));
        m_grid.Set(0, 0, m_list.GetAt(0));
        m_grid.Set(3, 2, m_list.GetAt(1));
    }
    CCommandLineList m_list;
    CPanelGrid m_grid;
};

TEST_F(ArrangeModeTest, PressOnOneCellAndReleaseOnAnotherSwapsThemAndTheSameCellDoesNothing) {
    CPanelLayoutModel panel(&m_list, nullptr, &m_grid, "Daily", PanelMode::ArrangeMode);
    panel.LeftButtonDown(0, 0);
    EXPECT_TRUE(panel.dragging());
    // Releasing on the starting cell reports no swap, but it still ends the drag.
    EXPECT_FALSE(panel.LeftButtonUp(0, 0));
    EXPECT_FALSE(panel.dragging());
    EXPECT_EQ(m_grid.At(0, 0)->name, "A");
    panel.LeftButtonDown(0, 0);
    // True tells the caller that two cells changed; "A" and "B" have traded places.
    EXPECT_TRUE(panel.LeftButtonUp(3, 2));
    EXPECT_EQ(m_grid.At(0, 0)->name, "B");
    EXPECT_EQ(m_grid.At(3, 2)->name, "A");
    // A release without a press, or after the drag was cancelled, swaps nothing.
    EXPECT_FALSE(panel.LeftButtonUp(0, 0));
    panel.LeftButtonDown(0, 0);
    panel.CancelDrag();
    // The cancelled drag has forgotten its starting cell, so this release finds nothing to swap
    // and "B" stays at (0, 0).
    EXPECT_FALSE(panel.LeftButtonUp(3, 2));
    EXPECT_EQ(m_grid.At(0, 0)->name, "B");
    // Clicks do nothing in this mode.
    EXPECT_EQ(panel.PanelCellClicked(0, 0), std::nullopt);
    EXPECT_EQ(m_grid.At(0, 0)->name, "B");
}

TEST_F(ArrangeModeTest, PickerOffersDoNotSetThenEveryLineAndDoNotSetEmptiesTheCell) {
    CPanelLayoutModel panel(&m_list, nullptr, &m_grid, "Daily", PanelMode::ArrangeMode);
    EXPECT_EQ(panel.PickerNames(),
              (std::vector<std::string>{panelText(kTextDoNotSet), "A", "B"}));
    // Entry 0 of the picker is "do not set", so pick n means line n - 1: pick 2 is index 1, "B".
    panel.ApplyPick(5, 5, 2);
    EXPECT_EQ(m_grid.At(5, 5)->name, "B");
    panel.ApplyPick(0, 0, 0);
    EXPECT_EQ(m_grid.At(0, 0), nullptr);
    panel.ApplyPick(5, 5, -1);  // nothing chosen
    EXPECT_EQ(m_grid.At(5, 5)->name, "B");
    // With no lines to offer the picker has no entries at all, not even "do not set".
    CCommandLineList empty;
    CPanelLayoutModel bare(&empty, nullptr, &m_grid, "Daily", PanelMode::ArrangeMode);
    EXPECT_TRUE(bare.PickerNames().empty());
}

TEST_F(ArrangeModeTest, WriteBackTakesTheShownColumnsRowsAndPositionButNotInRuntimeMode) {
    CPanelLayoutModel panel(&m_list, nullptr, &m_grid, "Daily", PanelMode::ArrangeMode);
    const PanelGeometry& g = panel.geometry();
    // The window's client size is converted back to a grid size, here the exact size of 4 columns
    // and 3 rows.
    panel.WriteBack(g.clientWidthFor(4), g.clientHeightFor(3), {120, 80});
    EXPECT_EQ(m_grid.columns(), 4);
    EXPECT_EQ(m_grid.rows(), 3);
    EXPECT_EQ(panel.GetPanelPosition(), (PanelPoint{120, 80}));
    panel.WriteBack(5, 5, {0, 0});  // smaller than one cell: still one column and row
    EXPECT_EQ(m_grid.columns(), 1);
    EXPECT_EQ(m_grid.rows(), 1);
    CPanelLayoutModel runtime("Daily");
    runtime.SetRuntimeGridSize(3, 2);
    // At runtime the grid size comes from the set calls alone, so a resized window must change
    // neither the 3 columns nor the stored position.
    runtime.WriteBack(g.clientWidthFor(9), g.clientHeightFor(6), {5, 5});
    EXPECT_EQ(runtime.grid().columns(), 3);
    EXPECT_EQ(runtime.GetPanelPosition(), (PanelPoint{0, 0}));
}

TEST(PanelMenuTest, BookEntriesSendTheirCommandsAndTheOthersNothing) {
    EXPECT_EQ(CPanelLayoutModel::MenuCommand(kMenuShowBook), "#Show");
    EXPECT_EQ(CPanelLayoutModel::MenuCommand(kMenuHideBook), "#Hide");
    EXPECT_EQ(CPanelLayoutModel::MenuCommand(kMenuQuitExcel), "#Close");
    // An empty text means there is nothing to send; these entries concern the panel and not the
    // book.
    for (platform::UINT id : {kMenuShowPanel, kMenuHidePanel, kMenuCancel})
        EXPECT_EQ(CPanelLayoutModel::MenuCommand(id), "") << id;
}

}  // namespace
