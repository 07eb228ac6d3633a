// The list rules: sorting that survives a refill, menus by selection, selected rows and their
// names, the row under a point, and the layout keeper.
#include "quillon/list_model.h"

#include "quillon/npj_tree_item.h"
#include "quillon/strings.h"

#include "language_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quillon::CNpjListModel;
using quillon::CNpjTreeItem;
using quillon::ListColumnEntry;

// Fills a CNpjListModel from a small column table and three items, then reads its public rows and
// columns to check sorting, selection, hit testing and the saved layout. The fixture plays the
// owner: SetListContent gets the compare, the owner, the sort column and the table, and AddRow
// then places each item. The sort column lives in the fixture, so it outlasts a refill. Tests that
// need no sorting set the rows directly.
class NamedItem : public CNpjTreeItem {
public:
    NamedItem(std::string name, int number) : name(std::move(name)), number(number) {}
    std::string name;
    int number;
};

// Three different ids, so a result tells which getter the model asked.
class OwnerItem : public CNpjTreeItem {
public:
    uint32_t GetListMenuIdNone() override { return 2010; }
    uint32_t GetListMenuIdOne() override { return 2011; }
    uint32_t GetListMenuIdMany() override { return 2012; }
};

// Both items are cast without a check, so each non-null item in a list that uses this compare must
// be a NamedItem. Any column but 0 compares by number; the difference cannot overflow for the
// small numbers used here.
int compareNamed(const CNpjTreeItem* a, const CNpjTreeItem* b, int column) {
    const auto* first = static_cast<const NamedItem*>(a);
    const auto* second = static_cast<const NamedItem*>(b);
    if (column == 0) return first->name.compare(second->name);
    return first->number - second->number;
}

class ListModelTest : public ::testing::Test {
protected:
    // The owner's FillList: content, then one row per item in the order it holds them.
    void fill() {
        // Comes first because AddRow places rows by the compare set here. It also drops the old
        // rows: a second fill expects three names, not six.
        m_list.SetListContent(compareNamed, &m_owner, &m_sortColumn, m_columns);
        for (auto& item : m_items) m_list.AddRow(item.get(), {item->name, std::to_string(item->number)});
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& row : m_list.rows) names.push_back(row.texts[0]);
        return names;
    }

    quillon_test::LanguageGuard m_language{"en"};
    OwnerItem m_owner;
    uint32_t m_sortColumn = 0;
    ListColumnEntry m_columns[3] = {{quillon::kStringProjectId, quillon::kSortAsCompared},
                                    {quillon::kStringUdpPortNumber, quillon::kSortAsCompared},
                                    {0, 0}};
    // The four orders all differ, so a wrong sort cannot pass by chance: as added B, C, A; by name
    // A, B, C; by number B, A, C; by number negated C, A, B.
    std::vector<std::unique_ptr<NamedItem>> m_items = [] {
        std::vector<std::unique_ptr<NamedItem>> items;
        items.push_back(std::make_unique<NamedItem>("B", 1));
        items.push_back(std::make_unique<NamedItem>("C", 3));
        items.push_back(std::make_unique<NamedItem>("A", 2));
        return items;
    }();
    // Declared last and so destroyed first, before the owner, the table and the items whose
    // addresses it was given.
    CNpjListModel m_list;
};

TEST_F(ListModelTest, ColumnsComeFromTheTableWithWidthsByTitleLength) {
    fill();
    ASSERT_EQ(m_list.columns.size(), 2u);
    EXPECT_EQ(m_list.columns[1].title, "UDP Port Number");
    // The title has 15 characters: 8 * 15 + 10 = 130.
    EXPECT_EQ(m_list.columns[1].width, 8 * 15 + 10);
    EXPECT_TRUE(m_list.IsNetworkSettingsList());
    EXPECT_TRUE(m_list.IsOwner(&m_owner));
    EXPECT_FALSE(m_list.IsOwner(nullptr));
}

TEST_F(ListModelTest, HeaderClicksToggleTheDirectionAndARefillKeepsTheUsersSort) {
    fill();
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C"}));
    m_list.OnColumnClick(1);  // by number, toggled to negated: 3, 2, 1
    EXPECT_EQ(m_sortColumn, 1u);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
    fill();
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
    m_list.OnColumnClick(1);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A", "C"}));
    fill();
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A", "C"}));
    // Column 1 goes into the upper 16 bits; the direction as compared fills the lower 16 with
    // ones.
    EXPECT_EQ(quillon::listSortParameter(1, quillon::kSortAsCompared), 0x1FFFFu);
}

TEST_F(ListModelTest, WithoutACompareRowsStayInTheirOrder) {
    m_list.SetListContent(nullptr, &m_owner, nullptr, nullptr);
    for (auto& item : m_items) m_list.AddRow(item.get(), {item->name});
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_TRUE(m_list.columns.empty());
    m_list.OnColumnClick(0);  // no columns: nothing to sort
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(ListModelTest, MenuFollowsTheNumberOfSelectedRows) {
    CNpjListModel empty;
    EXPECT_EQ(empty.GetListMenuId(), 0u);
    fill();
    EXPECT_EQ(m_list.GetListMenuId(), 2010u);
    m_list.rows[0].selected = true;
    EXPECT_EQ(m_list.GetListMenuId(), 2011u);
    // Two rows already count as many, adjacent or not.
    m_list.rows[2].selected = true;
    EXPECT_EQ(m_list.GetListMenuId(), 2012u);
}

TEST_F(ListModelTest, WalksOverSelectedRowsSkipNullItems) {
    fill();
    // A row without an item is never given to the compare and goes last.
    EXPECT_EQ(m_list.AddRow(nullptr, {"blank"}), 3);
    // The compare sees the item, not the text "B2": being equal to the B in row 1, it goes after
    // that row and before C, which gives index 2.
    EXPECT_EQ(m_list.AddRow(m_items[0].get(), {"B2"}), 2);
    for (auto& row : m_list.rows) row.selected = true;
    std::vector<CNpjTreeItem*> walked;
    CNpjTreeItem* item = nullptr;
    // The search starts after the row it is given, so -1 begins at the top, and -1 comes back when
    // no row is left. Five rows are selected, but the blank one is passed over, which leaves four
    // items.
    for (int row = m_list.NextSelectedRow(-1, &item); row != -1; row = m_list.NextSelectedRow(row, &item)) {
        walked.push_back(item);
    }
    EXPECT_EQ(walked.size(), 4u);
    for (auto* walkedItem : walked) EXPECT_NE(walkedItem, nullptr);
}

TEST(SelectedNamesTextTest, CutsAfterTheMaximumWithEtc) {
    CNpjListModel list;
    for (const char* name : {"N1", "N2", "N3", "N4", "N5"}) {
        list.rows.push_back({nullptr, {name}, true});
    }
    EXPECT_EQ(list.SelectedNamesText(5), "'N1'\n'N2'\n'N3'\n'N4'\n'N5'");
    EXPECT_EQ(list.SelectedNamesText(3), "'N1'\n'N2'\n'N3'\n  ... etc. ");
    // Leaves exactly three selected, the maximum, so nothing is cut and no "etc." follows.
    list.rows[3].selected = false;
    list.rows[4].selected = false;
    EXPECT_EQ(list.SelectedNamesText(3), "'N1'\n'N2'\n'N3'");
    for (auto& row : list.rows) row.selected = false;
    EXPECT_EQ(list.SelectedNamesText(3), "");
}

TEST(RowItemAtTest, HeaderNullRowsAndPointsOutsideTheList) {
    CNpjListModel list;
    NamedItem first("A", 1);
    NamedItem third("C", 3);
    constexpr int kRowHeight = 20;
    EXPECT_EQ(list.RowItemAt(5, 30, 300, 200, kRowHeight), nullptr);  // empty list
    list.rows = {{&first, {"A"}, false}, {nullptr, {""}, false}, {&third, {"C"}, false}};
    struct Case {
        int x;
        int y;
        CNpjTreeItem* item;
    };
    const Case cases[] = {
        {5, 5, nullptr},      // on the header
        {5, 25, &first},      // first row
        {5, 45, &first},      // a row without an item gives the one above
        {5, 65, &third},
        {5, 85, nullptr},     // past the last row
        {300, 25, nullptr},   // right of the client area
        {-1, 25, nullptr},
        {5, 200, nullptr},    // below it
    };
    for (const auto& c : cases) {
        // The cases fit a row of y / 20, less one for the header, plus topIndex: y = 65 gives 3 -
        // 1 + 0 = 2, the third item, and y = 85 gives row 3, past the end.
        EXPECT_EQ(list.RowItemAt(c.x, c.y, 300, 200, kRowHeight), c.item) << c.x << "," << c.y;
    }
    list.topIndex = 1;  // scrolled by one row
    // Row 1 is now at the top and has no item, so the answer is the item above it, although that
    // row is scrolled out of view.
    EXPECT_EQ(list.RowItemAt(5, 25, 300, 200, kRowHeight), &first);
    EXPECT_EQ(list.RowItemAt(5, 45, 300, 200, kRowHeight), &third);
}

TEST_F(ListModelTest, LayoutRestoredByTitleAfterTheColumnsMoved) {
    fill();
    // Widths unlike the defaults of 90 and 130, so a restored width can be told from a default
    // one.
    m_list.columns[0].width = 111;
    m_list.columns[1].width = 222;
    m_list.topIndex = 2;
    m_list.horizontalScroll = 40;
    m_list.rows[1].selected = true;
    quillon::CListLayout layout;
    layout.Save(m_list, 2);

    // The refill shows the same columns in another order and with their default widths.
    ListColumnEntry swapped[3] = {{quillon::kStringUdpPortNumber, quillon::kSortAsCompared},
                                  {quillon::kStringProjectId, quillon::kSortAsCompared},
                                  {0, 0}};
    ListColumnEntry withNetwork[4] = {{quillon::kStringNetworkEntryNode, quillon::kSortAsCompared},
                                      {quillon::kStringProjectId, quillon::kSortAsCompared},
                                      {quillon::kStringUdpPortNumber, quillon::kSortAsCompared},
                                      {0, 0}};
    m_list.SetListContent(compareNamed, &m_owner, &m_sortColumn, withNetwork);
    for (auto& item : m_items) m_list.AddRow(item.get(), {item->name, "", ""});
    // Has to follow AddRow, because the selection and the top row apply to rows that must exist by
    // then.
    layout.Restore(m_list, 3);
    EXPECT_EQ(m_list.columns[0].width, 111);  // the first column by position
    EXPECT_EQ(m_list.columns[1].width, 8 * 10 + 10);  // "Project ID" was first: its title was not kept
    EXPECT_EQ(m_list.columns[2].width, 222);  // found by its title
    EXPECT_EQ(m_list.topIndex, 2);
    EXPECT_EQ(m_list.horizontalScroll, 40);
    EXPECT_TRUE(m_list.rows[1].selected);

    quillon::CListLayout byPosition;
    m_list.columns[1].width = 77;
    byPosition.Save(m_list, 0);
    m_list.SetListContent(nullptr, &m_owner, nullptr, swapped);
    byPosition.Restore(m_list, 0);
    // By position the port number column takes 111, the width of the column that stood first, and
    // not its own 222.
    EXPECT_EQ(m_list.columns[0].width, 111);
    EXPECT_EQ(m_list.columns[1].width, 77);
}

}  // namespace
