// The work range: sizes and growth (values keep their cells, an empty block grows from origin 0),
// the CSV build's limits, and the one assignment that writes the block into a sheet.
#include "actions/common/range_set.h"
#include "actions/common/run_time_error.h"

#include "recording_sheet.h"

#include <gtest/gtest.h>

namespace actions {
namespace {

std::string textAt(const CRangeSet& range, int32_t row, int32_t column) {
    std::string text;
    range.cell(row, column).toText(&text);
    return text;
}

TEST(RangeSetTest, SetWorkRangeGivesAFreshBlockAndRefusesEmptySizes) {
    CRangeSet range;
    EXPECT_EQ(range.rows(), 0);
    range.SetWorkRange(3, 2, 4, 5);
    range.SetValue(3, 2, automation::Variant("x"));
    range.SetWorkRange(5, 6, 2, 3);
    EXPECT_EQ(std::tuple(range.originRow(), range.originColumn(), range.rows(), range.columns()),
              std::tuple(5, 6, 2, 3));
    EXPECT_TRUE(range.cell(5, 6).isEmpty()) << "earlier content is dropped";
    for (auto [rows, columns] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, -1}}) {
        range.SetWorkRange(1, 1, rows, columns);
        EXPECT_EQ(std::tuple(range.originRow(), range.rows(), range.columns()), std::tuple(5, 2, 3));
    }
}

TEST(RangeSetTest, SetValueGrowsTheBlockAndValuesKeepTheirCells) {
    CRangeSet range;
    range.SetWorkRange(2, 2, 2, 2);
    range.SetValue(2, 2, automation::Variant("a"));
    range.SetValue(3, 3, automation::Variant(int32_t{42}));
    range.SetValue(6, 4, automation::Variant(2.5));  // below and right of the block
    EXPECT_EQ(std::tuple(range.originRow(), range.originColumn(), range.rows(), range.columns()),
              std::tuple(2, 2, 5, 3));
    EXPECT_EQ(textAt(range, 2, 2), "a");
    EXPECT_EQ(textAt(range, 3, 3), "42");
    EXPECT_EQ(textAt(range, 6, 4), "2.5");
    EXPECT_TRUE(range.cell(2, 4).isEmpty());
    // A block never shrinks.
    range.ReMakeWorkRange(1, 1);
    EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(5, 3));
}

TEST(RangeSetTest, AnEmptyBlockGrowsFromOriginZeroAndACellBeforeTheOriginIsRefused) {
    CRangeSet range;
    range.SetValue(3, 2, automation::Variant("v"));
    // Counted from origin 0: 4 rows by 3 columns at origin (1, 1).
    EXPECT_EQ(std::tuple(range.originRow(), range.originColumn(), range.rows(), range.columns()),
              std::tuple(1, 1, 4, 3));
    EXPECT_EQ(textAt(range, 3, 2), "v");

    CRangeSet placed;
    placed.SetWorkRange(5, 5, 2, 2);
    try {
        placed.SetValue(4, 5, automation::Variant("above"));
        ADD_FAILURE() << "a cell above the origin was stored";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number, kErrSubscript);
    }
}

TEST(RangeSetTest, TheCsvBuildRefusesSizesAndCellsBeyondTheSheet) {
    CRangeSet range(kCsvRangeLimits);
    range.SetWorkRange(1, 1, 65536, 1);
    EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(65536, 1));
    range.SetWorkRange(1, 1, 1, 256);
    EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(1, 256));
    range.SetWorkRange(1, 1, 2, 2);
    for (auto [rows, columns] : {std::pair{65537, 1}, std::pair{1, 257}}) {
        EXPECT_EQ(range.SetWorkRange(1, 1, rows, columns), 0);
        EXPECT_EQ(range.ReMakeWorkRange(rows, columns), 0);
        EXPECT_EQ(range.SetValue(rows, columns, automation::Variant("x")), 0);
        EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(2, 2));
    }
    // Without limits the same sizes are taken.
    CRangeSet open;
    open.SetWorkRange(1, 1, 1, 257);
    EXPECT_EQ(open.columns(), 257);
}

TEST(RangeSetTest, FlashWritesTheWholeBlockInOneAssignment) {
    auto [sheet, content] = testing::makeRecordingSheet();
    content->values[{4, 3}] = automation::Variant("old");  // inside the block, never set: emptied
    content->values[{9, 9}] = automation::Variant("outside");
    CRangeSet range(kCsvRangeLimits);
    range.SetWorkRange(3, 2, 2, 3);
    range.SetValue(3, 2, automation::Variant("a"));
    range.SetValue(4, 4, automation::Variant("b"));
    range.SetValue(5, 2, automation::Variant("c"));  // grows to 3 rows
    EXPECT_EQ(range.Flash(sheet), 0);
    EXPECT_EQ(content->count("Value="), 1u);
    EXPECT_EQ(content->count("Range"), 1u);
    EXPECT_EQ(content->text(3, 2), "a");
    EXPECT_EQ(content->text(4, 4), "b");
    EXPECT_EQ(content->text(5, 2), "c");
    EXPECT_EQ(content->values.count({4, 3}), 0u);
    EXPECT_EQ(content->text(9, 9), "outside");

    // A block without cells touches nothing; a failing sheet raises its description.
    content->calls.clear();
    EXPECT_EQ(CRangeSet().Flash(sheet), 0);
    EXPECT_TRUE(content->calls.empty());
    content->failOn = "Value";
    try {
        range.Flash(sheet);
        ADD_FAILURE() << "the failure was not raised";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(std::string(error.what()), "Value failed");
    }
}

}  // namespace
}  // namespace actions
