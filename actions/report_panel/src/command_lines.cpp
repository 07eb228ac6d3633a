// The command panel library's containers.
#include "report_panel/command_lines.h"

#include <algorithm>

namespace report_panel {

// Keeps command entries in an ordered list and places them on a grid of cells. The list holds
// shared pointers and the grid weak ones, so an entry that nobody owns any longer vanishes from
// its cell by itself. Lookups out of range give null or an empty text, while insert positions and
// grid sizes are clamped.
CommandLinePtr CCommandLineList::GetAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// Returns the resulting count, not the position: index 99 in a list of three appends and gives 4.
// A null entry changes nothing.
int CCommandLineList::InsertAt(int index, CommandLinePtr entry) {
    if (!entry) return count();
    const int at = std::clamp(index, 0, count());
    m_items.insert(m_items.begin() + at, std::move(entry));
    return count();
}

void CCommandLineList::RemoveAt(int index) {
    if (index >= 0 && index < count()) m_items.erase(m_items.begin() + index);
}

int CCommandLineList::IndexOf(const CCommandLineEntry* entry) const {
    if (entry == nullptr) return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == entry) return static_cast<int>(i);
    return -1;
}

bool CCommandLineList::Contains(const std::string& name) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const CommandLinePtr& item) { return item->name == name; });
}

const std::string& CTextArray::item(int index) const {
    static const std::string empty;
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : empty;
}

void CPanelGrid::Reset() {
    m_columns = kMaxColumns;
    m_rows = kMaxRows;
    for (auto& cell : m_cells) cell.reset();
}

// Cells outside a smaller size keep their entries, because storage always uses a row width of
// kMaxColumns.
void CPanelGrid::SetSize(int columns, int rows) {
    m_columns = std::clamp(columns, 1, kMaxColumns);
    m_rows = std::clamp(rows, 1, kMaxRows);
}

CommandLinePtr CPanelGrid::At(int column, int row) const {
    if (!IsCell(column, row)) return nullptr;
    return m_cells[static_cast<size_t>(row * kMaxColumns + column)].lock();
}

void CPanelGrid::Set(int column, int row, const CommandLinePtr& entry) {
    if (!IsCell(column, row)) return;
    m_cells[static_cast<size_t>(row * kMaxColumns + column)] = entry;
}

// Either cell may be empty, which simply moves the other's entry.
void CPanelGrid::Swap(int column1, int row1, int column2, int row2) {
    if (!IsCell(column1, row1) || !IsCell(column2, row2)) return;
    std::swap(m_cells[static_cast<size_t>(row1 * kMaxColumns + column1)],
              m_cells[static_cast<size_t>(row2 * kMaxColumns + column2)]);
}

}  // namespace report_panel
