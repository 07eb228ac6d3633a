// The command panel window's logic without a display: its three modes, the cell geometry of its
// 10 x 7 buttons, the window size for a grid, what a click, a drag or a pick does to the grid,
// the columns and rows a resized window writes back, and the texts its popup menu sends.
//
// Sizes are client sizes in pixels: the window frame is the window manager's.
#pragma once

#include "report_panel/command_lines.h"

#include "platform/win_types.h"

#include <optional>
#include <string>
#include <vector>

namespace report_panel {

enum class PanelMode { AssignMode = 0, ArrangeMode = 1, RuntimeMode = 2 };

// Messages that reach a panel window; parameters 0. WM_CLOSE carries the ending flag in wParam.
inline constexpr platform::UINT WM_PANEL_SHOW = 9300;
inline constexpr platform::UINT WM_PANEL_HIDE = 9301;
inline constexpr platform::UINT WM_PANEL_MENU = 9302;
inline constexpr platform::UINT WM_CLOSE = 0x0010;

// Control id of the button of cell (column, row): kFirstButtonId + row * 10 + column.
inline constexpr int kFirstButtonId = 2034;
inline constexpr int kPickerVisibleRows = 20;

struct PanelRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const PanelRect&) const = default;
};

struct PanelPoint {
    int x = 0, y = 0;
    bool operator==(const PanelPoint&) const = default;
};

// Where the buttons lie, from two template buttons: the first cell and the cell one column right
// and one row down.
class PanelGeometry {
public:
    PanelGeometry(PanelRect first, PanelRect diagonal);
    // The geometry of the panel's own template.
    static PanelGeometry standard();

    int x1() const { return m_first.left; }
    int y1() const { return m_first.top; }
    // The rectangle of a cell's button (2 pixels larger than the template button, up and left).
    PanelRect cellRect(int column, int row) const;
    int columnRight(int column) const;
    int rowBottom(int row) const;

    // Client size that shows `columns` x `rows` cells.
    int clientWidthFor(int columns) const { return columnRight(columns - 1) + x1(); }
    int clientHeightFor(int rows) const { return rowBottom(rows - 1) + y1(); }
    // Whether a client area of that size shows the cell's button whole.
    bool cellShown(int column, int row, int clientWidth, int clientHeight) const;
    // The leading columns (rows) that a client width (height) shows, 0 to 10 (0 to 7).
    int columnsShown(int clientWidth) const;
    int rowsShown(int clientHeight) const;

private:
    PanelRect m_first;
    int m_pitchX;
    int m_pitchY;
};

// Moves a window of that size at (x, y) inside the work area: left of its right edge, then right
// of its left edge, likewise bottom and top. Unchanged without a work area.
PanelPoint ClampToWorkArea(PanelPoint at, int width, int height,
                           const std::optional<PanelRect>& workArea);

// How a button looks after RefreshButtonState.
struct ButtonState {
    bool shown = true;
    bool enabled = true;
};

class CPanelLayoutModel {
public:
    // A panel over the caller's grid and list (ArrangeMode: the list feeds the picker; AssignMode:
    // `current` is the command line being placed). The panel edits `grid` in place.
    CPanelLayoutModel(CCommandLineList* list, CommandLinePtr current, CPanelGrid* grid,
                      std::string actionName, PanelMode mode);
    // A runtime panel: its own grid (10 x 7, empty) whose cells own their command lines.
    explicit CPanelLayoutModel(std::string actionName);

    PanelMode mode() const { return m_mode; }
    const std::string& actionName() const { return m_actionName; }
    const CPanelGrid& grid() const { return *m_grid; }
    const PanelGeometry& geometry() const { return m_geometry; }

    void SetPanelPosition(int x, int y) { m_position = {x, y}; }
    PanelPoint GetPanelPosition() const { return m_position; }

    // Runtime set-up: the used grid size (clamped to 1..10 x 1..7) and a cell's new command line
    // (cells outside 0..9 x 0..6 are ignored).
    void SetRuntimeGridSize(int columns, int rows);
    void SetRuntimeCell(int column, int row, const std::string& name, const std::string& command,
                        const std::string& providerName);

    // Whether the window has a button for the cell: every cell, but in RuntimeMode only the
    // cells that hold a command line within the used columns and rows.
    bool HasButton(int column, int row) const;
    // The escaped label of the cell: its command line's name, or empty.
    std::string Label(int column, int row) const;
    ButtonState RefreshButtonState(int column, int row) const;

    // The client size that shows the grid's used columns and rows.
    int clientWidth() const { return m_geometry.clientWidthFor(m_grid->columns()); }
    int clientHeight() const { return m_geometry.clientHeightFor(m_grid->rows()); }

    // A click of a cell's button: AssignMode toggles the current command line in the cell;
    // RuntimeMode gives the command text to send; ArrangeMode does nothing.
    std::optional<std::string> PanelCellClicked(int column, int row);

    // ArrangeMode drag and drop: a press marks the source, a release on another cell swaps the
    // two cells (true) and every release clears the source.
    void LeftButtonDown(int column, int row);
    bool LeftButtonUp(int column, int row);
    void CancelDrag() { m_dragColumn = -1; }
    bool dragging() const { return m_dragColumn >= 0; }

    // ArrangeMode picker texts: "(Do not set)" then every command line's name, when the list
    // holds any; empty otherwise (the picker does not open).
    const std::vector<std::string>& PickerNames() const { return m_pickerNames; }
    // The cell takes nothing for index 0 and the (index - 1)-th command line otherwise.
    void ApplyPick(int column, int row, int index);

    // Outside RuntimeMode: the columns and rows a client area of that size shows go into the
    // grid, and the window's top-left corner becomes the kept position.
    void WriteBack(int clientWidth, int clientHeight, PanelPoint topLeft);

    // The ending flag, set before the close request that ends a runtime panel.
    void SetEnding(bool ending) { m_ending = ending; }
    bool ending() const { return m_ending; }

    // The report command a popup menu entry sends; empty for the others.
    static std::string MenuCommand(platform::UINT menuId);

private:
    void fillPickerNames();

    PanelMode m_mode;
    std::string m_actionName;
    PanelGeometry m_geometry = PanelGeometry::standard();
    CPanelGrid m_ownGrid;
    CCommandLineList m_ownLines;  // RuntimeMode: the entries its cells hold
    CPanelGrid* m_grid;
    CCommandLineList* m_list = nullptr;
    CommandLinePtr m_current;
    std::vector<std::string> m_pickerNames;
    PanelPoint m_position;
    int m_dragColumn = -1;
    int m_dragRow = -1;
    bool m_ending = false;
};

}  // namespace report_panel
