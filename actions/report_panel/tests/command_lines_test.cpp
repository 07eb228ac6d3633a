// The command line list, the name lists, the text array and the panel grid.
#include "report_panel/command_lines.h"

#include "command_line_maker.h"

#include <gtest/gtest.h>

using namespace report_panel;

using report_panel_test::line;

namespace {

// Pins down how the panel's containers behave at their edges. Lists answer a bad index with null,
// take an insert past the end as an append and ignore a removal outside the range, while the name
// lists refuse a duplicate. Lines are shared pointers held by the command line list; the grid
// refers to the same entries without keeping them alive, so removing a line from the list also
// empties its cell. Each test builds its own containers, so the tests do not depend on their
// order.
TEST(CommandLineListTest, IndexesOutsideTheListGiveNothingAndInsertPastTheEndAppends) {
    CCommandLineList list;
    list.RemoveAt(0);  // empty list: nothing
    EXPECT_EQ(list.Add(line("a")), 1);
    EXPECT_EQ(list.Add(line("b")), 2);
    EXPECT_EQ(list.GetAt(list.count()), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.InsertAt(list.count() + 5, line("c")), 3);
    EXPECT_EQ(list.GetAt(2)->name, "c");
    EXPECT_EQ(list.InsertAt(0, line("first")), 4);
    EXPECT_EQ(list.GetAt(0)->name, "first");
    list.RemoveAt(4);  // not below the count: nothing
    EXPECT_EQ(list.count(), 4);
    // The list is now first, a, b, c; taking out index 1 drops "a" and moves "b" down to it.
    list.RemoveAt(1);
    EXPECT_EQ(list.GetAt(1)->name, "b");
}

TEST(CommandLineListTest, IndexOfARemovedLineIsMinusOneAndContainsComparesBytes) {
    CCommandLineList list;
    auto kept = line("Start");
    auto removed = line("Stop");
    list.Add(kept);
    list.Add(removed);
    EXPECT_EQ(list.IndexOf(removed.get()), 1);
    // The local shared pointer keeps the entry alive, so the lookup below uses a valid address
    // that is just no longer in the list.
    list.RemoveAt(1);
    EXPECT_EQ(list.IndexOf(removed.get()), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_TRUE(list.Contains("Start"));
    EXPECT_FALSE(list.Contains("start"));
    EXPECT_FALSE(list.Contains("Stop"));
}

TEST(NameListTest, AddUniqueRefusesAnEqualNameButTakesOneDifferingInCase) {
    CNameList names;
    EXPECT_TRUE(names.AddUnique({"Daily"}));
    EXPECT_FALSE(names.AddUnique({"Daily"}));
    EXPECT_TRUE(names.AddUnique({"daily"}));
    EXPECT_EQ(names.count(), 2);
    names.RemoveAt(5);
    EXPECT_EQ(names.count(), 2);
    CProviderSheetList sheets;
    EXPECT_TRUE(sheets.AddUnique({{"Sheet1"}, kMadeInSettingsDialog}));
    EXPECT_EQ(sheets.GetAt(0)->flags, kMadeInSettingsDialog);
    EXPECT_EQ(sheets.GetAt(1), nullptr);
}

TEST(TextArrayTest, ReadingPastTheEndGivesAnEmptyText) {
    CTextArray texts;
    for (int i = 0; i < 25; ++i) texts.Add("t" + std::to_string(i));
    EXPECT_EQ(texts.count(), 25);
    EXPECT_EQ(texts.item(24), "t24");
    EXPECT_EQ(texts.item(25), "");
    EXPECT_EQ(texts.item(-1), "");
}

TEST(PanelGridTest, ACellOutlivesTheCommandLineRemovedFromItsList) {
    CCommandLineList list;
    list.Add(line("a"));
    list.Add(line("b"));
    CPanelGrid grid;
    grid.Set(3, 2, list.GetAt(1));
    grid.Set(0, 0, list.GetAt(0));
    // The list held the last lasting reference to "b", so the cell at (3, 2) must read null
    // instead of keeping the line alive.
    list.RemoveAt(1);
    EXPECT_EQ(grid.At(3, 2), nullptr);
    ASSERT_NE(grid.At(0, 0), nullptr);
    EXPECT_EQ(grid.At(0, 0)->name, "a");
}

TEST(PanelGridTest, SizesAreClampedAndCellsOutsideTheGridIgnored) {
    CPanelGrid grid;
    EXPECT_EQ(grid.columns(), 10);
    EXPECT_EQ(grid.rows(), 7);
    const struct {
        int columns, rows, wantColumns, wantRows;
    } cases[] = {{3, 2, 3, 2}, {0, 0, 1, 1}, {11, 8, 10, 7}, {-5, 1000, 1, 7}};
    for (const auto& c : cases) {
        grid.SetSize(c.columns, c.rows);
        EXPECT_EQ(grid.columns(), c.wantColumns) << c.columns;
        EXPECT_EQ(grid.rows(), c.wantRows) << c.rows;
    }
    // Held for the rest of the test, so a null cell below means a refused write and not an expired
    // line.
    auto entry = line("x");
    for (auto [column, row] : {std::pair{10, 0}, {0, 7}, {-1, 0}, {0, -1}}) {
        grid.Set(column, row, entry);
        EXPECT_EQ(grid.At(column, row), nullptr);
    }
    // Looks at the whole grid, since a bad index such as column 10 of row 0 could otherwise land
    // in column 0 of row 1.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_EQ(grid.At(c, r), nullptr);
    // The last size set was 1 x 7, yet (9, 6) takes a line: cells exist over the full 10 x 7
    // whatever size is in use.
    grid.Set(9, 6, entry);
    grid.Swap(9, 6, 0, 0);
    EXPECT_EQ(grid.At(0, 0), entry);
    EXPECT_EQ(grid.At(9, 6), nullptr);
    grid.Reset();
    EXPECT_EQ(grid.At(0, 0), nullptr);
    EXPECT_EQ(grid.columns(), 10);
}

}  // namespace
