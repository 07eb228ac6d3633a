// The work range: sizes and growth (values keep their cells, an empty block grows from origin 0),
// the builds' differences, reading cells back with the automation conversions, the worksheet
// members (one assignment each way) and the CSV members with the real packed strings.
#include "actions/common/range_cells.h"
#include "actions/common/range_set.h"
#include "actions/common/run_time_error.h"

#include "file_text.h"
#include "recording_sheet.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

namespace actions {
namespace {

namespace fs = std::filesystem;

// Exercises the cell block at three levels: RangeCells as the store of texts and values, CRangeSet
// as the block with an origin and a size, and its transfers to worksheets and CSV files. Most
// tests size a block, set cells by sheet row and column, then read them back as text through this
// helper. The build given to the constructor selects limits, return codes and log lines, so
// several tests repeat the same steps per build. Worksheets are recording doubles that count
// calls, while CSV tests write real files in the test's home.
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
    // A size that is zero or negative in either direction is ignored as a whole: the origin stays
    // at row 5 instead of moving to 1.
    for (auto [rows, columns] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, -1}}) {
        range.SetWorkRange(1, 1, rows, columns);
        EXPECT_EQ(std::tuple(range.originRow(), range.rows(), range.columns()), std::tuple(5, 2, 3));
    }
    // Rows x columns beyond a 32-bit count is the overflow error, and nothing changes.
    EXPECT_EQ(range.SetWorkRange(1, 1, 65536, 65536), kErrOverflow);
    // 65536 x 65536 is 2^32, one more than an unsigned 32-bit count can hold.
    EXPECT_EQ(range.lastError(), "Overflow");
    EXPECT_EQ(std::tuple(range.originRow(), range.rows(), range.columns()), std::tuple(5, 2, 3));
}

TEST(RangeSetTest, SetValueGrowsTheBlockAndValuesKeepTheirCells) {
    CRangeSet range;
    range.SetWorkRange(2, 2, 2, 2);
    range.SetValue(2, 2, automation::Variant("a"));
    range.SetValue(3, 3, automation::Variant(int32_t{42}));
    // Rows 2 to 6 make 5 rows and columns 2 to 4 make 3 columns, so the block becomes 5 x 3 while
    // its origin stays at (2, 2).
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
    // A value without a text is the type mismatch error.
    EXPECT_EQ(range.SetValue(2, 2, automation::Variant(automation::makeObject<testing::RecordingSheet>(
                                         std::make_shared<testing::SheetContent>()))),
              kErrTypeMismatch);
    // The refused assignment leaves the earlier text in the cell.
    EXPECT_EQ(textAt(range, 2, 2), "a");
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
    // Growth goes down and to the right. A write above the origin is an error, although GetValue
    // at such a place returns 0 and an empty text.
    EXPECT_EQ(placed.SetValue(4, 5, automation::Variant("above")), kErrSubscript);
    EXPECT_EQ(placed.lastError(), "Subscript out of range");
    EXPECT_EQ(std::pair(placed.rows(), placed.columns()), std::pair(2, 2));
}

// The edge cases of the class, run against each build (they agree on all of them).
TEST(RangeSetTest, TheEdgeListHoldsForEveryBuild) {
    for (const RangeSetBuild& build : {kUploadRangeBuild, kDownloadRangeBuild, kCsvRangeBuild}) {
        SCOPED_TRACE(build.maxRows);
        std::string text = "unchanged";
        CRangeSet a(build);
        a.SetWorkRange(5, 3, 0, 4);
        EXPECT_EQ(a.rows(), 0) << "SetWorkRange(5, 3, 0, 4) changes nothing";
        a.SetWorkRange(5, 3, 2, 4);
        // An unset cell still overwrites the output: text goes from "unchanged" to "".
        EXPECT_EQ(a.GetValue(5, 3, text), 0);
        EXPECT_EQ(text, "");

        CRangeSet b(build);
        b.SetWorkRange(1, 1, 2, 2);
        // The four texts fill the block row by row; i = 3 lands in row 2, column 1.
        for (int i = 1; i <= 4; ++i)
            b.SetValue((i - 1) / 2 + 1, (i - 1) % 2 + 1, automation::Variant(std::to_string(i)));
        b.ReMakeWorkRange(1, 1);
        EXPECT_EQ(std::pair(b.rows(), b.columns()), std::pair(2, 2));
        // The two dimensions grow independently: 3 rows are taken, while 0 columns leaves the
        // present 2. SetWorkRange, by contrast, drops the whole call when one size is 0.
        b.ReMakeWorkRange(3, 0);
        EXPECT_EQ(std::pair(b.rows(), b.columns()), std::pair(3, 2));
        EXPECT_EQ(std::vector<std::string>({textAt(b, 1, 1), textAt(b, 1, 2), textAt(b, 2, 1),
                                            textAt(b, 2, 2), textAt(b, 3, 1), textAt(b, 3, 2)}),
                  std::vector<std::string>({"1", "2", "3", "4", "", ""}));

        CRangeSet c(build);
        c.SetValue(2, 2, automation::Variant(int32_t{7}));
        EXPECT_EQ(std::tuple(c.originRow(), c.originColumn(), c.rows(), c.columns()),
                  std::tuple(1, 1, 3, 3));
        EXPECT_EQ(c.GetValue(2, 2, text), 0);
        EXPECT_EQ(text, "7");

        CRangeSet d(build);
        d.SetWorkRange(4, 4, 2, 2);
        d.SetValue(4, 4, automation::Variant("x"));
        for (auto [row, column] : {std::pair{3, 4}, std::pair{4, 3}}) {
            // The text is reset for both positions, so the empty result must come from the call
            // just made.
            text = "unchanged";
            EXPECT_EQ(d.GetValue(row, column, text), 0);
            EXPECT_EQ(text, "") << "one row above or one column left of the origin";
        }
        int16_t word = -1;
        // A text with the &H prefix converts as hexadecimal, giving 16.
        d.SetValue(5, 5, automation::Variant("&H10"));
        EXPECT_EQ(d.GetValueINT(5, 5, word), 0);
        EXPECT_EQ(word, 16);
        EXPECT_EQ(d.GetValueINT(4, 5, word), 0);
        EXPECT_EQ(word, 0) << "an empty cell";
        d.SetValue(5, 4, automation::Variant("letters"));
        // The failed conversion must not write to its output, which therefore still holds the 0 of
        // the read before it.
        EXPECT_EQ(d.GetValueINT(5, 4, word), kErrTypeMismatch);
        EXPECT_EQ(word, 0) << "unchanged by the failed conversion";
        // The same unset cell gives "" through GetValue but "0" here.
        EXPECT_EQ(d.GetValueIntStr(4, 5, text), 0);
        EXPECT_EQ(text, "0");
    }
}

TEST(RangeSetTest, ReadingCellsBackConvertsAsAutomationDoes) {
    CRangeSet range;
    range.SetWorkRange(1, 1, 2, 3);
    const char* texts[] = {"&HFFFF", "2.5", "-32769", "&HFFFFFFFF", "3.5", "70000"};
    // The index maps onto two rows of three cells, so i = 4 goes to row 2, column 2.
    for (int i = 0; i < 6; ++i) range.SetValue(i / 3 + 1, i % 3 + 1, automation::Variant(texts[i]));
    struct Case {
        int32_t row, column;
        int32_t intResult;
        int16_t intValue;
        int32_t longResult;
        int32_t longValue;
    };
    // A 99 in the table means that the output kept its seed because the conversion overflowed.
    // "-32769" lies one below the 16-bit minimum and fits only the 32-bit read. "&HFFFFFFFF" is
    // read as a 32-bit -1, yet the 16-bit read still overflows. The halves 2.5 and 3.5 go to 2 and
    // 4.
    const Case cases[] = {
        {1, 1, 0, -1, 0, 65535},            // 16 bits read "&HFFFF" as -1, 32 bits never widen it
        {1, 2, 0, 2, 0, 2},                 // a half goes to even
        {1, 3, kErrOverflow, 99, 0, -32769},
        {2, 1, kErrOverflow, 99, 0, -1},
        {2, 2, 0, 4, 0, 4},
        {2, 3, kErrOverflow, 99, 0, 70000},
    };
    for (const Case& c : cases) {
        // Both outputs are seeded afresh per case, so a value left by an earlier case cannot pass
        // for a result.
        int16_t word = 99;
        int32_t wide = 99;
        EXPECT_EQ(range.GetValueINT(c.row, c.column, word), c.intResult) << c.row << "," << c.column;
        EXPECT_EQ(word, c.intValue) << c.row << "," << c.column;
        EXPECT_EQ(range.GetValueLNG(c.row, c.column, wide), c.longResult) << c.row << "," << c.column;
        EXPECT_EQ(wide, c.longValue) << c.row << "," << c.column;
    }
}

TEST(RangeSetTest, ACellRightOfTheBlockIsEmptyAndOneBelowItIsOutOfRange) {
    CRangeSet range;
    range.SetWorkRange(1, 1, 2, 2);
    // In a block 2 columns wide, (1, 3) has the row-major index 0 * 2 + 2 = 2, which is also the
    // index of this cell. A read without a column check would return "next row".
    range.SetValue(2, 1, automation::Variant("next row"));
    std::string text = "x";
    // Right of the block in row 1 would be row 2's first cell by the row-major index.
    EXPECT_EQ(range.GetValue(1, 3, text), 0);
    EXPECT_EQ(text, "");
    text = "x";
    EXPECT_EQ(range.GetValue(2, 3, text), 0) << "right of the last row as well";
    EXPECT_EQ(text, "");
    EXPECT_EQ(range.GetValue(3, 1, text), kErrSubscript) << "below the block: after the last cell";
}

// The thread number, row and column are part of the text, as in "1:2,3", so a cell taken from
// another range or another position shows up as a mismatch.
std::string tagged(int thread, int32_t row, int32_t column) {
    return std::to_string(thread) + ":" + std::to_string(row) + "," + std::to_string(column);
}

// Fills a rows x columns block with the thread's texts and checks them back; false on the first
// cell that is not the range's own.
bool fillsAndReadsItsOwnCells(CRangeSet& range, int thread, int32_t rows, int32_t columns) {
    // The new block is checked for leftovers before anything is written, since its buffers may
    // have served an earlier range.
    range.SetWorkRange(1, 1, rows, columns);
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= columns; ++c)
            if (!range.cell(r, c).isEmpty()) return false;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= columns; ++c) range.SetValue(r, c, automation::Variant(tagged(thread, r, c)));
    // Reading starts after the last write, so a later write that landed on an earlier cell is
    // found too.
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= columns; ++c)
            if (textAt(range, r, c) != tagged(thread, r, c)) return false;
    return true;
}

TEST(RangeSetTest, RangesMadeOneAfterAnotherAndCopiesKeepTheirOwnCells) {
    // A dropped range's buffers serve the next one on the thread: the next starts empty.
    CRangeSet copy;
    {
        CRangeSet first;
        ASSERT_TRUE(fillsAndReadsItsOwnCells(first, 1, 300, 4));
        // The copy is taken before the source changes and must keep the old text in (1, 1).
        copy = first;
        first.SetValue(1, 1, automation::Variant("changed"));
        EXPECT_EQ(textAt(copy, 1, 1), tagged(1, 1, 1)) << "a copy has cells of its own";
    }
    CRangeSet second;
    // This block is smaller than the dropped one, so stale cells from the 300 x 4 range would have
    // to be cleared for it to start empty.
    EXPECT_TRUE(fillsAndReadsItsOwnCells(second, 2, 100, 3));
    CRangeSet moved = std::move(second);
    EXPECT_EQ(textAt(moved, 100, 3), tagged(2, 100, 3));
    // The copy is checked again after another range has been filled and moved, which would expose
    // any buffer it still shared.
    for (int32_t r = 1; r <= 300; ++r)
        for (int32_t c = 1; c <= 4; ++c) ASSERT_EQ(textAt(copy, r, c), tagged(1, r, c));
    // Growing keeps texts and a worksheet's values beside them.
    auto [sheet, content] = testing::makeRecordingSheet();
    for (int32_t r = 1; r <= 100; ++r)
        for (int32_t c = 1; c <= 3; ++c) content->values[{r, c}] = automation::Variant(tagged(2, r, c));
    // One number among the texts gives the block both kinds of content before it grows.
    content->values[{50, 2}] = automation::Variant(int32_t{7});
    ASSERT_EQ(moved.GetFlash(sheet), 0);
    // Widening from 3 to 5 columns moves the cells of the later rows: (50, 3) goes from index 49 *
    // 3 + 2 = 149 to 49 * 5 + 2 = 247. Texts and values must move together, and the number must
    // keep its type.
    moved.ReMakeWorkRange(150, 5);
    EXPECT_EQ(textAt(moved, 100, 3), tagged(2, 100, 3));
    EXPECT_EQ(moved.cell(50, 2).type(), automation::VarType::I4);
    EXPECT_EQ(textAt(moved, 50, 2), "7");
    EXPECT_EQ(textAt(moved, 50, 3), tagged(2, 50, 3));
    EXPECT_TRUE(moved.cell(150, 5).isEmpty());
}

TEST(RangeCellsTest, WritingOneCellAgainAndAgainKeepsTheStoreBounded) {
    // Texts of changing length and values of other kinds take turns in one cell among others;
    // the store holds about the live texts, whatever the number of writes.
    RangeCells cells;
    // Cells 0 and 3 hold fixed texts on both sides of the two that are rewritten, so packing the
    // store has neighbours it could damage.
    cells.reset(4);
    cells.setText(0, "first");
    cells.setText(3, "last");
    size_t mostBytes = 0;
    size_t mostEntries = 0;
    std::string text;
    for (int turn = 0; turn < 1000000; ++turn) {
        // Even turns write cell 1 and odd turns cell 2; one turn in five stores a number in place
        // of a text.
        const size_t cell = 1 + turn % 2;
        if (turn % 5 == 4) {
            cells.setValue(cell, automation::Variant(int32_t{turn}));
        } else {
            // Lengths run from 1 to 200; turn 1 gives 1 + 7919 % 200 = 120. The cast to size_t
            // matters because the product passes the range of int long before the last turn.
            text.assign(1 + static_cast<size_t>(turn) * 7919 % 200, static_cast<char>('a' + turn % 26));
            cells.setText(cell, text);
            ASSERT_EQ(cells.text(cell), text) << "turn " << turn;
        }
        // The peaks are sampled after every write, so a store that grew without limit and was
        // packed only at the end would still fail.
        mostBytes = std::max(mostBytes, cells.textBytes());
        mostEntries = std::max(mostEntries, cells.valueEntries());
    }
    // The live texts come to at most 2 * 200 + 9 = 409 bytes; the bound leaves room for dead text
    // between packings. Only two cells ever receive numbers, so two value entries must be enough.
    EXPECT_LE(mostBytes, 8192u);
    EXPECT_LE(mostEntries, 2u);
    EXPECT_EQ(cells.text(0), "first");
    EXPECT_EQ(cells.text(3), "last");
    // The last turns: 999999 (a value in cell 2) and 999998 (a text in cell 1).
    EXPECT_EQ(cells.value(2).type(), automation::VarType::I4);
    std::string last;
    ASSERT_EQ(cells.toText(2, &last), automation::S_OK);
    EXPECT_EQ(last, "999999");
    // For turn 999998 this is 163 letters: 999998 * 7919 % 200 is 162, plus 1. The letter is "m",
    // as 999998 % 26 is 12.
    EXPECT_EQ(cells.text(1), std::string(1 + size_t{999998} * 7919 % 200, static_cast<char>('a' + 999998 % 26)));
    // A value gives way to a text and an empty value unsets the cell; packing keeps the others.
    cells.setText(2, "back to text");
    // Storing an empty Variant clears the cell, unlike storing an empty text, which leaves it set.
    cells.setValue(1, automation::Variant());
    EXPECT_FALSE(cells.isSet(1));
    EXPECT_EQ(cells.text(2), "back to text");
    EXPECT_EQ(cells.text(0), "first");
}

TEST(RangeCellsTest, ARunOfTextsFillsItsCellsWhetherTheyWereSetOrNot) {
    // Texts side by side with their ends, as a row read at once gives them.
    const std::string run = "alphabetagamma";
    // The ends are exclusive offsets into the run, and a field starts where the one before it
    // ended. The third starts and ends at 9, which makes it empty.
    const uint32_t ends[] = {5, 9, 9, 14};  // "alpha", "beta", "", "gamma"
    RangeCells fresh;
    fresh.reset(6);
    // Four texts go into cells 1 to 4 of six, so cells 0 and 5 show whether the run spills over at
    // either side.
    fresh.setTexts(1, run, ends, 4);
    EXPECT_FALSE(fresh.isSet(0));
    EXPECT_EQ(fresh.text(1), "alpha");
    EXPECT_EQ(fresh.text(2), "beta");
    EXPECT_TRUE(fresh.isText(3)) << "an empty field is an empty text, not an unset cell";
    EXPECT_EQ(fresh.text(3), "");
    EXPECT_EQ(fresh.text(4), "gamma");
    EXPECT_FALSE(fresh.isSet(5));

    // Cells that hold texts or values already take theirs as setText would.
    RangeCells used;
    used.reset(5);
    used.setText(0, "a much longer text than any");
    used.setValue(2, automation::Variant(int32_t{7}));
    used.setText(4, "after");
    // The run covers cells 0 to 3, over a longer text, an unset cell and a number. Cell 4 lies
    // just past it and must keep "after".
    used.setTexts(0, run, ends, 4);
    EXPECT_EQ(used.text(0), "alpha");
    EXPECT_EQ(used.text(1), "beta");
    EXPECT_TRUE(used.isText(2)) << "the value gave way to the text";
    EXPECT_EQ(used.text(2), "");
    EXPECT_EQ(used.text(3), "gamma");
    EXPECT_EQ(used.text(4), "after");
}

TEST(RangeSetTest, TheIntegerTextViewReadsAsGetValueIntStr) {
    CRangeSet range(kDownloadRangeBuild);
    range.SetWorkRange(2, 2, 3, 2);
    range.SetValue(2, 2, automation::Variant("-17"));
    range.SetValue(2, 3, automation::Variant(""));
    range.SetValue(3, 2, automation::Variant(int32_t{42}));  // stored as its text
    auto content = std::make_shared<testing::SheetContent>();
    content->values[{4, 2}] = automation::Variant(2.5);
    // GetFlash keeps the sheet's number as a number, so this range tests the view on a cell that
    // has no stored text.
    CRangeSet fromSheet(kDownloadRangeBuild);
    fromSheet.SetWorkRange(4, 2, 1, 2);
    ASSERT_EQ(fromSheet.GetFlash(automation::makeObject<testing::RecordingSheet>(content)), 0);
    struct Case {
        CRangeSet* range;
        int32_t row, column;
    };
    // Besides filled cells, the list takes unset ones such as (3, 3) and places before the origin
    // such as (1, 2) and (2, 1), where both overloads must still agree.
    const Case cases[] = {{&range, 2, 2}, {&range, 2, 3}, {&range, 3, 2}, {&range, 3, 3},
                          {&range, 1, 2}, {&range, 2, 1}, {&fromSheet, 4, 2}, {&fromSheet, 4, 3}};
    for (const Case& c : cases) {
        std::string copy, holder;
        // A string_view owns no characters, so it is compared while both the holder and the range
        // are still alive and unchanged.
        std::string_view view;
        ASSERT_EQ(c.range->GetValueIntStr(c.row, c.column, copy), 0);
        ASSERT_EQ(c.range->GetValueIntStr(c.row, c.column, holder, view), 0);
        EXPECT_EQ(view, copy) << c.row << "," << c.column;
    }
    std::string holder;
    std::string_view view;
    EXPECT_EQ(range.GetValueIntStr(2, 2, holder, view), 0);
    EXPECT_EQ(view, "-17");
    EXPECT_EQ(range.GetValueIntStr(2, 3, holder, view), 0);
    EXPECT_EQ(view, "0");
    EXPECT_EQ(fromSheet.GetValueIntStr(4, 2, holder, view), 0);
    EXPECT_EQ(view, "2.5");
    EXPECT_EQ(range.GetValueIntStr(5, 2, holder, view), kErrSubscript) << "below the last row";
}

TEST(RangeSetTest, RangesOfSeveralThreadsAtOnceKeepTheirOwnCells) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            // The sizes change from turn to turn, from 50 x 2 at first to 183 x 3 at turn 19, so
            // successive ranges on a thread do not fit the same buffers exactly.
            for (int turn = 0; turn < 20; ++turn) {
                CRangeSet range(kDownloadRangeBuild);
                if (!fillsAndReadsItsOwnCells(range, t, 50 + turn * 7, 2 + turn % 3)) ++failures;
            }
        });
    // All threads are joined before the count is read, so it includes every turn.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(RangeSetTest, TheCsvBuildRefusesSizesAndCellsBeyondTheSheet) {
    CRangeSet range(kCsvRangeBuild);
    range.SetWorkRange(1, 1, 65536, 1);
    EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(65536, 1));
    range.SetWorkRange(1, 1, 1, 256);
    EXPECT_EQ(std::pair(range.rows(), range.columns()), std::pair(1, 256));
    range.SetWorkRange(1, 1, 2, 2);
    // Each size is one past a limit of 65536 rows or 256 columns. The three calls return 0
    // although they do nothing, so a caller cannot tell the refusal from the return code and has
    // to look at the size.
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
    CRangeSet range(kCsvRangeBuild);
    range.SetWorkRange(3, 2, 2, 3);
    range.SetValue(3, 2, automation::Variant("a"));
    range.SetValue(4, 4, automation::Variant("b"));
    // With the origin in row 3, row 5 is the third row of the block.
    range.SetValue(5, 2, automation::Variant("c"));  // grows to 3 rows
    EXPECT_EQ(range.Flash(sheet), 0);
    // The recorder counts the calls by name; one Range and one Value assignment show that the
    // cells travel as a single array.
    EXPECT_EQ(content->count("Value="), 1u);
    EXPECT_EQ(content->count("Range"), 1u);
    EXPECT_EQ(content->text(3, 2), "a");
    EXPECT_EQ(content->text(4, 4), "b");
    EXPECT_EQ(content->text(5, 2), "c");
    // An unset cell is written as empty, so a flash erases whatever the sheet held inside the
    // block, while (9, 9) outside it is kept.
    EXPECT_EQ(content->values.count({4, 3}), 0u);
    EXPECT_EQ(content->text(9, 9), "outside");

    // A block without cells touches nothing; a failing sheet gives its description.
    content->calls.clear();
    EXPECT_EQ(CRangeSet().Flash(sheet), 0);
    EXPECT_TRUE(content->calls.empty());
    // The double fails on the named member, and its description must come out through lastError.
    content->failOn = "Value";
    EXPECT_EQ(range.Flash(sheet), kErrAutomation);
    EXPECT_EQ(range.lastError(), "Value failed");
}

TEST(RangeSetTest, FlashDataExcelLeavesOutRowsNineAndTen) {
    auto [sheet, content] = testing::makeRecordingSheet();
    CRangeSet range;
    range.SetWorkRange(1, 1, 12, 2);
    // Each row holds its own number, so the sheet shows which rows were left out and where the
    // later ones went.
    for (int32_t r = 1; r <= 12; ++r) range.SetValue(r, 1, automation::Variant("row " + std::to_string(r)));
    ASSERT_EQ(range.FlashDataExcel(sheet), 0);
    EXPECT_EQ(content->count("Value="), 1u);
    std::vector<std::string> column;
    for (int32_t r = 1; r <= 12; ++r) column.push_back(content->text(r, 1));
    // Rows 11 and 12 move up into sheet rows 9 and 10, which leaves the last two rows of the area
    // empty.
    EXPECT_EQ(column, std::vector<std::string>({"row 1", "row 2", "row 3", "row 4", "row 5", "row 6",
                                                "row 7", "row 8", "row 11", "row 12", "", ""}));
    // The other builds have no such member; a block of fewer than ten rows cannot leave two out.
    for (const RangeSetBuild& build : {kDownloadRangeBuild, kCsvRangeBuild}) {
        CRangeSet other(build);
        other.SetWorkRange(1, 1, 12, 2);
        EXPECT_EQ(other.FlashDataExcel(sheet), kErrNoSuchMember);
    }
    CRangeSet shortBlock;
    shortBlock.SetWorkRange(1, 1, 9, 1);
    EXPECT_EQ(shortBlock.FlashDataExcel(sheet), kErrSubscript);
}

TEST(RangeSetTest, GetFlashReadsTheAreaAsItComesAndOneCellIsATypeMismatch) {
    auto [sheet, content] = testing::makeRecordingSheet();
    content->values[{2, 3}] = automation::Variant(int32_t{5});
    content->values[{3, 4}] = automation::Variant("t");
    CRangeSet range;
    range.SetWorkRange(2, 3, 2, 2);
    ASSERT_EQ(range.GetFlash(sheet), 0);
    // The whole area is fetched with one read of Value.
    EXPECT_EQ(content->count("Value"), 1u);
    EXPECT_EQ(range.cell(2, 3).type(), automation::VarType::I4) << "values are kept as they come";
    EXPECT_EQ(textAt(range, 3, 4), "t");
    EXPECT_TRUE(range.cell(2, 4).isEmpty());

    // The Value of a single cell is a plain value and not an array, so a 1 x 1 block cannot be
    // read this way.
    CRangeSet one;
    one.SetWorkRange(2, 3, 1, 1);
    EXPECT_EQ(one.GetFlash(sheet), kErrTypeMismatch);
    EXPECT_EQ(CRangeSet().GetFlash(sheet), 0) << "a block without cells reads nothing";
}

// Gives the CSV tests two logs that differ in the library behind them: realLog goes through the
// bound one, while doubleLog records its lines in easy for comparison. The logs hold pointers to
// easy and texts, so those members are declared first and outlive them.
class RangeSetCsvTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The members, realLog among them, are built before SetUp runs; the path is set here so
        // that it is in place before a test body makes its first call through the library.
        setTolEasyLibraryPath(ACTION_COMMON_TOLEASY_PATH);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path(const char* name) const { return (home() / name).string(); }

    static constexpr platform::StringEntry kEntries[] = {
        {kTextWriteDataError, "Write data error.", "書込みエラー"},
        {kTextReadDataError, "Read data error.", "読込みエラー"},
        {kTextCantOpenFile, "Can't open the file.", "ファイルを開けません"}};
    platform::StringTable texts{kEntries, std::size(kEntries)};
    testing::TolEasyDouble easy;
    RangeSetLog doubleLog{&easy, "Test:Action:", &texts};
    RangeSetLog realLog{&boundTolEasy(), "Test:Action:", &texts};
};

TEST_F(RangeSetCsvTest, CellsRoundTripThroughTheFilesDialect) {
    // The cells cover what the dialect must quote or keep: a separator, quotes, both kinds of line
    // break, leading blanks, text beyond ASCII and an empty field.
    const std::vector<std::string> cells = {
        "a,b", "say \"hi\"", "two\r\nlines", "lf\nonly", "  leading", "日本語のテキスト", "", "plain"};
    CRangeSet out;
    out.SetWorkRange(1, 1, 4, 2);
    for (size_t i = 0; i < cells.size(); ++i)
        out.SetValue(int32_t(i / 2) + 1, int32_t(i % 2) + 1, automation::Variant(cells[i]));
    ASSERT_EQ(out.FlashCSV(path("set.csv"), false, realLog), 0);

    CRangeSet in;
    // The size has to be set before reading, because GetFlashCSV fills the block it finds and does
    // not take its size from the file.
    in.SetWorkRange(1, 1, 4, 2);
    ASSERT_EQ(in.GetFlashCSV(path("set.csv"), realLog), 0);
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(textAt(in, int32_t(i / 2) + 1, int32_t(i % 2) + 1), cells[i]) << i;
    // This is the empty cell of the list: index 6 falls in row 4, column 1. After the round trip
    // it is an empty text, no longer an unset cell.
    EXPECT_EQ(in.cell(4, 1).type(), automation::VarType::Text) << "read cells hold texts";
}

TEST_F(RangeSetCsvTest, FlashCsvCreatesReplacesAndAppends) {
    CRangeSet range;
    range.SetWorkRange(1, 1, 1, 2);
    range.SetValue(1, 1, automation::Variant("x"));
    range.SetValue(1, 2, automation::Variant("y"));
    ASSERT_EQ(range.FlashCSV(path("f.csv"), false, realLog), 0);
    EXPECT_EQ(testing::fileText(path("f.csv")), "x,y\r\n");
    // The second argument selects appending; with false, the next call replaces what both earlier
    // ones wrote.
    ASSERT_EQ(range.FlashCSV(path("f.csv"), true, realLog), 0);
    EXPECT_EQ(testing::fileText(path("f.csv")), "x,y\r\nx,y\r\n");
    ASSERT_EQ(range.FlashCSV(path("f.csv"), false, realLog), 0);
    EXPECT_EQ(testing::fileText(path("f.csv")), "x,y\r\n");
    // A file that ends inside a line gets it ended before the appended rows.
    {
        std::ofstream partial(path("p.csv"), std::ios::binary);
        partial << "half";
    }
    ASSERT_EQ(range.FlashCSV(path("p.csv"), true, realLog), 0);
    EXPECT_EQ(testing::fileText(path("p.csv")), "half\r\nx,y\r\n");
    // A block without cells writes nothing and makes no file.
    EXPECT_EQ(CRangeSet().FlashCSV(path("none.csv"), false, realLog), kTextWriteDataError);
    EXPECT_FALSE(fs::exists(path("none.csv")));
}

TEST_F(RangeSetCsvTest, WriteFailuresAreLoggedByTheBuildsOwnLines) {
    CRangeSet upload;
    upload.SetWorkRange(1, 1, 1, 1);
    const std::string folderPath = path("missing/f.csv");
    EXPECT_EQ(upload.FlashCSV(folderPath, false, doubleLog), kTextCantOpenFile);
    ASSERT_EQ(easy.log.size(), 1u);
    // The path and the message follow each other without a separator in this build's line.
    EXPECT_EQ(easy.log[0].text, "CSV Write :" + folderPath + "Can't open the file.");
    EXPECT_EQ(easy.log[0].level, kLogError);
    EXPECT_EQ(easy.log[0].tag, "Test:Action:");

    easy.log.clear();
    CRangeSet download(kDownloadRangeBuild);
    download.SetWorkRange(1, 1, 1, 1);
    EXPECT_EQ(download.FlashCSV(folderPath, false, doubleLog), kTextWriteDataError);
    ASSERT_EQ(easy.log.size(), 1u);
    // rfind from position 0 tests for a prefix. The error number after it is left out of the
    // comparison.
    EXPECT_EQ(easy.log[0].text.rfind(folderPath + " : ERR No = ", 0), 0u) << easy.log[0].text;

    easy.log.clear();
    // A successful write is logged as well, with one information line.
    ASSERT_EQ(upload.FlashCSV(path("ok.csv"), false, doubleLog), 0);
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].text, path("ok.csv") + " : NEW");
    EXPECT_EQ(easy.log[0].level, kLogInformation);
}

TEST_F(RangeSetCsvTest, AFewRowsOfAHugeFileAreReadWithoutRoomForTheWholeFile) {
    {
        std::ofstream file(path("huge.csv"), std::ios::binary);
        file << "a,b\r\nc,d\r\n";
    }
    // A sparse tail: 6 GiB on paper, no blocks on disk.
    fs::resize_file(path("huge.csv"), uintmax_t{6} << 30);
    CRangeSet range;
    range.SetWorkRange(1, 1, 2, 2);
    EXPECT_EQ(range.GetFlashCSV(path("huge.csv"), realLog), 0);
    EXPECT_EQ(textAt(range, 1, 2), "b");
    EXPECT_EQ(textAt(range, 2, 1), "c");
    // The size is only a hint: one past any reach is taken without a failure.
    RangeCells cells;
    cells.reset(1);
    EXPECT_NO_THROW(cells.reserveTexts(SIZE_MAX));
    cells.setText(0, "x");
    EXPECT_EQ(cells.text(0), "x");
}

TEST_F(RangeSetCsvTest, ReadingFewerLinesThanRowsFailsInTheUploadBuildAndStopsInTheDownloadBuild) {
    {
        std::ofstream file(path("short.csv"), std::ios::binary);
        file << "a,b\r\nc,d,extra\r\n";
    }
    CRangeSet upload;
    upload.SetWorkRange(1, 1, 3, 2);
    // Row 3 has no line in the file, so this text shows whether the reader touches rows it found
    // no data for.
    upload.SetValue(3, 1, automation::Variant("kept"));
    // Two lines for three rows is an error in this build, but the rows already read stay in the
    // block. The download build below returns 0 for the same file and keeps the same cells.
    EXPECT_EQ(upload.GetFlashCSV(path("short.csv"), realLog), kTextReadDataError);
    EXPECT_EQ(textAt(upload, 2, 2), "d") << "a field beyond the columns is ignored";
    EXPECT_EQ(textAt(upload, 3, 1), "kept");

    CRangeSet download(kDownloadRangeBuild);
    download.SetWorkRange(1, 1, 3, 2);
    download.SetValue(3, 1, automation::Variant("kept"));
    EXPECT_EQ(download.GetFlashCSV(path("short.csv"), realLog), 0);
    EXPECT_EQ(textAt(download, 1, 1), "a");
    EXPECT_EQ(textAt(download, 3, 1), "kept");

    // A file that cannot be opened is an error in the download build too. So is a block without
    // cells, for which GetFlash returns 0.
    EXPECT_EQ(download.GetFlashCSV(path("missing.csv"), doubleLog), kTextReadDataError);
    EXPECT_EQ(CRangeSet().GetFlashCSV(path("short.csv"), doubleLog), kTextReadDataError);
}

TEST_F(RangeSetCsvTest, RowsReadAtOnceKeepQuotesEmptyFieldsAndBothLineEnds) {
    {
        std::ofstream file(path("mixed.csv"), std::ios::binary);
        file << "a,b,c\r\n"                          // CR LF
             << "d,,f\n"                              // LF, an empty field
             << "\"two\r\nlines\",\"x,y\",\"say \"\"hi\"\"\"\r\n"  // a record over two lines
             << ",,\r\n"                              // empty fields only
             << "g,h,i,j,k\n"                         // fields beyond the columns
             << "\"\",\" lead\",last";                  // no line end at the end of the file
    }
    CRangeSet range;
    // Six rows match the six records; the quoted field with a line break makes one record span two
    // lines.
    range.SetWorkRange(1, 1, 6, 3);
    ASSERT_EQ(range.GetFlashCSV(path("mixed.csv"), realLog), 0);
    const std::vector<std::vector<std::string>> want = {
        {"a", "b", "c"}, {"d", "", "f"}, {"two\r\nlines", "x,y", "say \"hi\""},
        {"", "", ""},    {"g", "h", "i"}, {"", " lead", "last"}};
    for (int32_t r = 1; r <= 6; ++r) {
        for (int32_t c = 1; c <= 3; ++c) {
            EXPECT_EQ(textAt(range, r, c), want[r - 1][c - 1]) << r << "," << c;
            // Empty fields count as well: all 18 cells must hold texts, none may stay unset.
            EXPECT_EQ(range.cell(r, c).type(), automation::VarType::Text) << r << "," << c;
        }
    }
}

TEST_F(RangeSetCsvTest, LinesLongerThanTheFilesReadBlocksAreWholeRows) {
    // Lines of 80 KB and more (the file is read 64 KiB at a time), one a record of two lines.
    std::string many;
    // 40000 repeats of two characters make 80000 bytes, more than one block of 65536.
    for (int i = 0; i < 40000; ++i) many += "z,";
    {
        std::ofstream file(path("long.csv"), std::ios::binary);
        // The quoted field alone has 60005 characters and its record goes on for another 80000, so
        // both the quoting state and the row must survive block boundaries.
        file << "1,2," << many << "\r\n"
             << "\"open\n" << std::string(60000, 'q') << "\",x," << many << "\n"
             << "c,d,e";
    }
    CRangeSet range;
    range.SetWorkRange(1, 1, 3, 3);
    ASSERT_EQ(range.GetFlashCSV(path("long.csv"), realLog), 0);
    EXPECT_EQ(textAt(range, 1, 3), "z");
    EXPECT_EQ(textAt(range, 2, 1), "open\n" + std::string(60000, 'q'));
    EXPECT_EQ(textAt(range, 2, 2), "x");
    // The short last row is right only if the reader found the exact ends of the two long records
    // before it.
    EXPECT_EQ(textAt(range, 3, 1), "c");
    EXPECT_EQ(textAt(range, 3, 3), "e");
}

TEST_F(RangeSetCsvTest, ARowShortOfFieldsStopsTheReadingAndIsLogged) {
    {
        std::ofstream file(path("cut.csv"), std::ios::binary);
        file << "a,b,c\r\nd,e\r\ng,h,i\r\n";
    }
    // Both builds report a row that is short of fields, although they differ when whole lines are
    // missing.
    for (const RangeSetBuild build : {kUploadRangeBuild, kDownloadRangeBuild}) {
        CRangeSet range(build);
        range.SetWorkRange(1, 1, 3, 3);
        range.SetValue(3, 1, automation::Variant("kept"));
        easy.log.clear();
        RangeSetLog log{&easy, "Test:Action:", &texts};
        // The double passes the packed-string work to the real library, so the file is parsed for
        // real while the log lines still land in easy.
        easy.packedStrings = &boundTolEasy();
        EXPECT_EQ(range.GetFlashCSV(path("cut.csv"), log), kTextReadDataError);
        // Fields before the gap are stored, so a failed read leaves the block partly filled.
        EXPECT_EQ(textAt(range, 2, 2), "e");
        // The missing field is stored as the empty text the field call left, then the row stops.
        EXPECT_EQ(range.cell(2, 3).type(), automation::VarType::Text);
        EXPECT_EQ(textAt(range, 2, 3), "");
        EXPECT_EQ(textAt(range, 3, 1), "kept") << "the rows after it are not read";
        EXPECT_TRUE(range.cell(3, 2).isEmpty());
        ASSERT_EQ(easy.log.size(), 1u);
        EXPECT_EQ(easy.log[0].level, kLogError);
        // The message of the library's code for "past the last field".
        EXPECT_EQ(easy.log[0].text, "Read data error." + easy.EasyLoadErrorMessage(9371));
    }
}

}  // namespace
}  // namespace actions
