// The editor's list as a plain model: the rows of the present content (each with its item and
// its cell texts), the columns of the owner's column table, the selection and the scroll state.
// CNpjListModel holds the list view's rules (content changes, header clicks that sort, menus by
// selection); the item-list operations (selected rows, their names, the row under a point) and
// the layout keeper CListLayout work on it. The Qt list binds to it.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

class CNpjTreeItem;

inline constexpr uint16_t kSortNegated = 0;        // the compare result is negated
inline constexpr uint16_t kSortAsCompared = 0xFFFF;

// One entry of an owner's column table; a table ends with an entry whose id is 0.
#pragma pack(push, 1)
struct ListColumnEntry {
    uint32_t titleId;    // string id of the title
    uint16_t direction;  // kSortNegated or kSortAsCompared, toggled by header clicks
};
#pragma pack(pop)
static_assert(sizeof(ListColumnEntry) == 4 + 2);

// The compare of the present content: (item 1, item 2, column) -> negative, 0 or positive.
using ListCompare = int (*)(const CNpjTreeItem* first, const CNpjTreeItem* second, int column);

// The sort parameter of a column: (column << 16) | direction.
constexpr uint32_t listSortParameter(int column, uint16_t direction) {
    return (static_cast<uint32_t>(column) << 16) | direction;
}

struct ListRow {
    CNpjTreeItem* item = nullptr;  // null rows are skipped by every walk over the selection
    std::vector<std::string> texts;
    bool selected = false;
    int image = -1;  // index in the editor's item images; -1: none
};

struct ListColumn {
    std::string title;
    int width = 0;
};

class CORVANE_QUILLON_EXPORT CNpjListModel {
public:
    // Makes `owner` the owner, empties the list (rows, then columns) and adds the columns of
    // `columns` (titles from the editor's strings, width 8 x title bytes + 10). With a compare
    // function the rows added afterwards stay sorted by the owner's remembered column in its
    // present direction, so a refill keeps the user's order.
    void SetListContent(ListCompare compare, CNpjTreeItem* owner, uint32_t* sortColumn, ListColumnEntry* columns);

    // Adds a row at its place in the present sort (at the end without a compare function).
    // Returns its index.
    int AddRow(CNpjTreeItem* item, std::vector<std::string> texts, int image = -1);

    // A click on a column header: the column becomes the owner's sort column, its direction is
    // toggled and the rows are sorted.
    void OnColumnClick(int column);

    // 0 without an owner; else the owner's menu for no, one or several selected rows.
    uint32_t GetListMenuId() const;
    bool IsOwner(const CNpjTreeItem* item) const { return item != nullptr && item == m_pOwnerItem; }

    // Item-list operations.
    int SelectedCount() const;
    // The next selected row after `after` (-1: from the start) whose item is not null; -1 when
    // none. `item` (may be null) receives its item.
    int NextSelectedRow(int after, CNpjTreeItem** item) const;
    // The first-column texts of the selected rows: "'a'" then "\n'b'" ..., at most `max` of them,
    // then "\n  ... etc. " when more are selected.
    std::string SelectedNamesText(int max) const;
    // True when the first column is "Project ID" (string 11467): the network settings.
    bool IsNetworkSettingsList() const;

    // The row item under a point in client coordinates of a list `clientWidth` x `clientHeight`
    // whose header is one row high: null outside the client area, on the header, past the last
    // row; a row without an item gives the nearest item above it.
    CNpjTreeItem* RowItemAt(int x, int y, int clientWidth, int clientHeight, int rowHeight) const;

    CNpjTreeItem* m_pOwnerItem = nullptr;
    ListColumnEntry* m_pColumns = nullptr;
    uint32_t* m_pSortColumn = nullptr;
    ListCompare m_compare = nullptr;

    std::vector<ListRow> rows;
    std::vector<ListColumn> columns;
    int topIndex = 0;         // first visible row
    int horizontalScroll = 0;  // pixels scrolled to the right

private:
    bool before(const CNpjTreeItem* first, const CNpjTreeItem* second) const;
    void sortRows();
};

// Keeps a list's layout across a refill: column titles and widths, the scroll position and the
// last selected row.
class CORVANE_QUILLON_EXPORT CListLayout {
public:
    // With 0 records as many columns as the owner's column table has; else `firstColumns`, with the
    // first column's title recorded empty.
    void Save(const CNpjListModel& list, int firstColumns);
    // With 0 gives every recorded non-zero width back by position. With n, gives the first column
    // its width and the columns 1 to n - 1 the width recorded under their present title. Then the
    // scroll position and top row come back and the recorded row is selected again.
    void Restore(CNpjListModel& list, int firstColumns) const;
    bool saved() const { return m_saved; }

private:
    bool m_saved = false;
    std::vector<std::string> m_titles;
    std::vector<int> m_widths;
    int m_topIndex = 0;
    int m_horizontalScroll = 0;
    int m_selectedRow = -1;
};

}  // namespace quillon
