// The list view's rules on the plain list model.
#include "quillon/list_model.h"

#include "quillon/npj_tree_item.h"
#include "quillon/strings.h"

#include <algorithm>

namespace quillon {
namespace {

// What ends a list of names cut at its maximum.
constexpr const char* kMoreNames = "\n  ... etc. ";

// Keeps a list view's rows, columns and selection as plain data. SetListContent empties the model
// and takes a column table and a compare function, AddRow then puts each row at its sorted place,
// and OnColumnClick flips one column's direction and sorts again. The sort column and the
// directions stay in the caller's storage, so a click writes through to it and that storage must
// outlive its use here. CListLayout copies widths, scroll position and one selected row out of a
// model and can put them back into a refilled one. A column table ends at the entry whose titleId
// is 0.
int columnCountOf(const ListColumnEntry* columns) {
    int count = 0;
    if (columns != nullptr) {
        while (columns[count].titleId != 0) ++count;
    }
    return count;
}

}  // namespace

void CNpjListModel::SetListContent(ListCompare compare, CNpjTreeItem* owner, uint32_t* sortColumn,
                                   ListColumnEntry* columnTable) {
    m_pOwnerItem = owner;
    rows.clear();
    columns.clear();
    topIndex = 0;
    horizontalScroll = 0;
    m_pColumns = columnTable;
    m_pSortColumn = sortColumn;
    for (int i = 0; i < columnCountOf(columnTable); ++i) {
        std::string title = quillonStrings().text(columnTable[i].titleId);
        // The width grows with the bytes of the title, not its characters: a 4-byte title gives 8
        // * 4 + 10 = 42. It must be computed before the title is moved from.
        const int width = 8 * static_cast<int>(title.size()) + 10;
        columns.push_back({std::move(title), width});
    }
    // A null compare is accepted: AddRow then appends and sortRows leaves the order alone.
    m_compare = compare;
}

// Strict order for the sorts: true only when first belongs above second. Two rows without an item
// give false both ways, so they count as equal, and a negated column does not move them to the
// top.
bool CNpjListModel::before(const CNpjTreeItem* first, const CNpjTreeItem* second) const {
    // Rows without an item are never handed to the owner's compare; they go last.
    if (first == nullptr || second == nullptr) return first != nullptr;
    const int column = m_pSortColumn != nullptr ? static_cast<int>(*m_pSortColumn) : 0;
    int result = m_compare(first, second, column);
    if (column < columnCountOf(m_pColumns) && m_pColumns[column].direction == kSortNegated) result = -result;
    return result < 0;
}

int CNpjListModel::AddRow(CNpjTreeItem* item, std::vector<std::string> texts, int image) {
    auto place = rows.end();
    if (m_compare != nullptr) {
        // The rows must already be in this order for the binary search to work. It stops after
        // equal rows, so ties stay in the order they were added.
        place = std::upper_bound(rows.begin(), rows.end(), item,
                                 [this](CNpjTreeItem* value, const ListRow& row) { return before(value, row.item); });
    }
    // Taken before the insert, which invalidates the iterator. A later AddRow may shift this
    // index.
    const int index = static_cast<int>(place - rows.begin());
    rows.insert(place, ListRow{item, std::move(texts), false, image});
    return index;
}

void CNpjListModel::sortRows() {
    if (m_compare == nullptr) return;
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const ListRow& a, const ListRow& b) { return before(a.item, b.item); });
}

void CNpjListModel::OnColumnClick(int column) {
    if (column < 0 || column >= columnCountOf(m_pColumns)) return;
    if (m_pSortColumn != nullptr) *m_pSortColumn = static_cast<uint32_t>(column);
    // Each accepted click flips the direction, also when another column was the sort column
    // before.
    m_pColumns[column].direction = m_pColumns[column].direction == kSortNegated ? kSortAsCompared : kSortNegated;
    sortRows();
}

uint32_t CNpjListModel::GetListMenuId() const {
    if (m_pOwnerItem == nullptr) return 0;
    const int selected = SelectedCount();
    if (selected == 0) return m_pOwnerItem->GetListMenuIdNone();
    if (selected == 1) return m_pOwnerItem->GetListMenuIdOne();
    return m_pOwnerItem->GetListMenuIdMany();
}

int CNpjListModel::SelectedCount() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ListRow& row) { return row.selected; }));
}

// Walks the selection: start with after = -1 and pass each returned row back in until -1 comes.
// Selected rows without an item are skipped, so there may be fewer steps than SelectedCount
// reports.
int CNpjListModel::NextSelectedRow(int after, CNpjTreeItem** item) const {
    for (int row = std::max(after + 1, 0); row < static_cast<int>(rows.size()); ++row) {
        if (!rows[row].selected || rows[row].item == nullptr) continue;
        if (item != nullptr) *item = rows[row].item;
        return row;
    }
    return -1;
}

std::string CNpjListModel::SelectedNamesText(int max) const {
    std::string text;
    int shown = 0;
    for (const auto& row : rows) {
        if (!row.selected) continue;
        // Tested only when a further selected row turns up, so exactly max names get no closing
        // note. With max 2 and A, B, C selected, 'A' and 'B' are listed and the note replaces 'C'.
        if (shown == max) {
            text += kMoreNames;
            break;
        }
        const std::string name = row.texts.empty() ? std::string() : row.texts[0];
        text += (shown == 0 ? "'" : "\n'") + name + "'";
        ++shown;
    }
    return text;
}

bool CNpjListModel::IsNetworkSettingsList() const {
    return !columns.empty() && columns[0].title == quillonStrings().text(kStringProjectId);
}

CNpjTreeItem* CNpjListModel::RowItemAt(int x, int y, int clientWidth, int clientHeight, int rowHeight) const {
    if (rows.empty() || rowHeight <= 0) return nullptr;
    if (x < 0 || y < 0 || x >= clientWidth || y >= clientHeight) return nullptr;
    // The header counts as one row.
    const int row = y / rowHeight + topIndex - 1;
    // A point in the header gives topIndex - 1 and is refused here. With rowHeight 20 and topIndex
    // 5, y 10 gives row 4 (header) and y 45 gives row 6.
    if (row < topIndex || row >= static_cast<int>(rows.size())) return nullptr;
    // A row without an item answers with the nearest item above it, even one scrolled out of view.
    for (int r = row; r >= 0; --r) {
        if (rows[r].item != nullptr) return rows[r].item;
    }
    return nullptr;
}

void CListLayout::Save(const CNpjListModel& list, int firstColumns) {
    const int count = firstColumns == 0 ? columnCountOf(list.m_pColumns) : firstColumns;
    m_titles.clear();
    m_widths.clear();
    for (int i = 0; i < count; ++i) {
        const bool readable = i < static_cast<int>(list.columns.size());
        // When firstColumns is not 0, column 0 is restored by position and the others by title, so
        // its title is left empty. Columns the list lacks get width 0, which Restore skips.
        m_titles.push_back(readable && !(firstColumns != 0 && i == 0) ? list.columns[i].title : std::string());
        m_widths.push_back(readable ? list.columns[i].width : 0);
    }
    m_topIndex = list.topIndex;
    m_horizontalScroll = list.horizontalScroll;
    m_selectedRow = -1;
    for (int row = 0; row < static_cast<int>(list.rows.size()); ++row) {
        // With several rows selected, the last one is kept.
        if (list.rows[row].selected) m_selectedRow = row;
    }
    m_saved = true;
}

void CListLayout::Restore(CNpjListModel& list, int firstColumns) const {
    if (!m_saved) return;
    const int present = static_cast<int>(list.columns.size());
    if (firstColumns == 0) {
        for (int i = 0; i < std::min(present, static_cast<int>(m_widths.size())); ++i) {
            if (m_widths[i] != 0) list.columns[i].width = m_widths[i];
        }
    } else {
        if (present > 0 && !m_widths.empty() && m_widths[0] != 0) list.columns[0].width = m_widths[0];
        for (int i = 1; i < std::min(firstColumns, present); ++i) {
            for (size_t k = 1; k < m_titles.size(); ++k) {
                if (m_titles[k] == list.columns[i].title && m_widths[k] != 0) {
                    list.columns[i].width = m_widths[k];
                    break;
                }
            }
        }
    }
    list.horizontalScroll = m_horizontalScroll;
    // The inner max keeps the upper bound at 0 for an empty list, as clamp needs. A saved 12 with
    // 5 rows becomes 4.
    list.topIndex = std::clamp(m_topIndex, 0, std::max(static_cast<int>(list.rows.size()) - 1, 0));
    if (m_selectedRow >= 0 && m_selectedRow < static_cast<int>(list.rows.size())) {
        list.rows[m_selectedRow].selected = true;
    }
}

}  // namespace quillon
