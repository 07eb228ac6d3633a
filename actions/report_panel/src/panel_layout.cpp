// The command panel window's logic.
#include "report_panel/panel_layout.h"

#include "report_panel/panel_button_label.h"
#include "report_panel/panel_texts.h"

#include <algorithm>

namespace report_panel {

namespace {

// The panel template's first button and the button one cell right and down.
constexpr PanelRect kTemplateFirst{8, 8, 100, 50};
// The offset from the first button gives the pitch: 112 - 8 = 104 across and 62 - 8 = 54 down.
constexpr PanelRect kTemplateDiagonal{112, 62, 100, 50};

}  // namespace

PanelGeometry::PanelGeometry(PanelRect first, PanelRect diagonal)
    : m_first(first), m_pitchX(diagonal.left - first.left), m_pitchY(diagonal.top - first.top) {}

PanelGeometry PanelGeometry::standard() {
    return PanelGeometry(kTemplateFirst, kTemplateDiagonal);
}

// Grows the button by two units to the left and upwards; the right and bottom edges stay put,
// since the added size cancels the shift. Cell (1, 1) becomes left 110, top 60, width 102, height
// 52.
PanelRect PanelGeometry::cellRect(int column, int row) const {
    return {m_first.left + m_pitchX * column - 2, m_first.top + m_pitchY * row - 2,
            m_first.width + 2, m_first.height + 2};
}

int PanelGeometry::columnRight(int column) const {
    return m_first.right() + m_pitchX * column;
}

int PanelGeometry::rowBottom(int row) const {
    return m_first.bottom() + m_pitchY * row;
}

bool PanelGeometry::cellShown(int column, int row, int clientWidth, int clientHeight) const {
    return clientWidth >= columnRight(column) + x1() - 2 &&
           clientHeight >= rowBottom(row) + y1() - 2;
}

// Uses the same test as cellShown, so the count and the visible cells agree. Counting stops at the
// first column that doesn't fit, and can be zero.
int PanelGeometry::columnsShown(int clientWidth) const {
    int columns = 0;
    while (columns < CPanelGrid::kMaxColumns && clientWidth >= columnRight(columns) + x1() - 2)
        ++columns;
    return columns;
}

int PanelGeometry::rowsShown(int clientHeight) const {
    int rows = 0;
    while (rows < CPanelGrid::kMaxRows && clientHeight >= rowBottom(rows) + y1() - 2) ++rows;
    return rows;
}

// Without a work area the point is returned unchanged. The left and top limits are applied last
// and so win for an oversized window: width 2000 in an area from 0 to 1920 first moves x to -80,
// then back to 0.
PanelPoint ClampToWorkArea(PanelPoint at, int width, int height,
                           const std::optional<PanelRect>& workArea) {
    if (!workArea) return at;
    if (at.x + width > workArea->right()) at.x = workArea->right() - width;
    if (at.x < workArea->left) at.x = workArea->left;
    if (at.y + height > workArea->bottom()) at.y = workArea->bottom() - height;
    if (at.y < workArea->top) at.y = workArea->top;
    return at;
}

// A null grid selects the model's own one, so m_grid can be dereferenced everywhere without a
// check.
CPanelLayoutModel::CPanelLayoutModel(CCommandLineList* list, CommandLinePtr current,
                                     CPanelGrid* grid, std::string actionName, PanelMode mode)
    : m_mode(mode),
      m_actionName(std::move(actionName)),
      m_grid(grid != nullptr ? grid : &m_ownGrid),
      m_list(list),
      m_current(std::move(current)) {
    fillPickerNames();
}

CPanelLayoutModel::CPanelLayoutModel(std::string actionName)
    : m_mode(PanelMode::RuntimeMode), m_actionName(std::move(actionName)), m_grid(&m_ownGrid) {}

// Entry 0 is the "do not set" choice, which shifts the list's lines up by one; ApplyPick undoes
// that shift. An empty list gives no names at all, not even that choice.
void CPanelLayoutModel::fillPickerNames() {
    m_pickerNames.clear();
    if (m_mode != PanelMode::ArrangeMode || m_list == nullptr || m_list->count() == 0) return;
    m_pickerNames.push_back(panelText(kTextDoNotSet));
    for (int i = 0; i < m_list->count(); ++i) m_pickerNames.push_back(m_list->GetAt(i)->name);
}

void CPanelLayoutModel::SetRuntimeGridSize(int columns, int rows) {
    m_ownGrid.SetSize(columns, rows);
}

// HasButton also tests the grid size, so a cell set here counts as a button just when
// SetRuntimeGridSize covers it.
void CPanelLayoutModel::SetRuntimeCell(int column, int row, const std::string& name,
                                       const std::string& command,
                                       const std::string& providerName) {
    if (!CPanelGrid::IsCell(column, row)) return;
    auto entry = std::make_shared<CCommandLineEntry>();
    entry->name = name;
    entry->command = command;
    entry->providerName = providerName;
    m_ownLines.Add(entry);
    m_ownGrid.Set(column, row, entry);
}

// While editing, every valid cell has a button, as empty ones must be reachable too; at run time
// an empty cell has none.
bool CPanelLayoutModel::HasButton(int column, int row) const {
    if (!CPanelGrid::IsCell(column, row)) return false;
    if (m_mode != PanelMode::RuntimeMode) return true;
    return column < m_grid->columns() && row < m_grid->rows() && m_grid->At(column, row);
}

std::string CPanelLayoutModel::Label(int column, int row) const {
    const CommandLinePtr entry = m_grid->At(column, row);
    return entry ? EscapeButtonLabel(entry->name) : std::string();
}

ButtonState CPanelLayoutModel::RefreshButtonState(int column, int row) const {
    ButtonState state;
    if (m_mode == PanelMode::ArrangeMode) return state;
    const CommandLinePtr entry = m_grid->At(column, row);
    if (entry) {
        // A cell held by another line is disabled, leaving empty cells and the current line's own
        // cells open to clicks.
        if (m_mode == PanelMode::AssignMode && entry != m_current) state.enabled = false;
    } else if (m_mode == PanelMode::RuntimeMode) {
        state.shown = false;
    }
    return state;
}

// Yields text just in RuntimeMode; the caller has to send it.
std::optional<std::string> CPanelLayoutModel::PanelCellClicked(int column, int row) {
    if (!CPanelGrid::IsCell(column, row)) return std::nullopt;
    const CommandLinePtr entry = m_grid->At(column, row);
    switch (m_mode) {
    case PanelMode::AssignMode:
        // Toggles the cell. The occupant isn't compared with m_current here, so protection of
        // other lines' cells rests on the disabled state from RefreshButtonState.
        m_grid->Set(column, row, entry ? nullptr : m_current);
        return std::nullopt;
    case PanelMode::RuntimeMode:
        if (entry) return entry->command;
        return std::nullopt;
    case PanelMode::ArrangeMode:
        return std::nullopt;
    }
    return std::nullopt;
}

void CPanelLayoutModel::LeftButtonDown(int column, int row) {
    if (m_mode != PanelMode::ArrangeMode || !CPanelGrid::IsCell(column, row)) return;
    m_dragColumn = column;
    m_dragRow = row;
}

bool CPanelLayoutModel::LeftButtonUp(int column, int row) {
    if (m_mode != PanelMode::ArrangeMode) return false;
    // A swap needs a drag that began on a valid cell and ends on a different valid one; releasing
    // elsewhere just cancels it.
    const bool swap = m_dragColumn >= 0 && CPanelGrid::IsCell(column, row) &&
                      (column != m_dragColumn || row != m_dragRow);
    if (swap) m_grid->Swap(m_dragColumn, m_dragRow, column, row);
    // A negative column alone marks "no drag", so the row can keep its old value.
    m_dragColumn = -1;
    return swap;
}

void CPanelLayoutModel::ApplyPick(int column, int row, int index) {
    if (index < 0 || m_list == nullptr) return;
    m_grid->Set(column, row, index == 0 ? nullptr : m_list->GetAt(index - 1));
}

// Stores the grid size as the number of whole cells that fit the window, so resizing the window is
// how the user picks it. In RuntimeMode size and position stay as given.
void CPanelLayoutModel::WriteBack(int clientWidth, int clientHeight, PanelPoint topLeft) {
    if (m_mode == PanelMode::RuntimeMode) return;
    m_grid->SetSize(m_geometry.columnsShown(clientWidth), m_geometry.rowsShown(clientHeight));
    m_position = topLeft;
}

std::string CPanelLayoutModel::MenuCommand(platform::UINT menuId) {
    switch (menuId) {
    case kMenuShowBook: return "#Show";
    case kMenuHideBook: return "#Hide";
    case kMenuQuitExcel: return "#Close";
    default: return {};
    }
}

}  // namespace report_panel
