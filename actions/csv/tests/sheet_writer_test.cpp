// The data writer on a recording sheet: cell addresses both ways, the time-stamp shift, the four
// patterns' layouts, header lines and item columns left out, ExpandYear, short lines, and what a
// failing sheet leaves behind.
#include "actions/csv/cell_range.h"
#include "actions/csv/sheet_writer.h"

#include "recording_sheet.h"
#include "tol_easy_double.h"

#include "automation/variant.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;

// Follows a recording range from cell text to written cells. The address tests call ParseStartCell
// and ParseEndCell on a bare CsvActionState and read the numbers they leave. The writer tests put
// a temporary CSV file, its counts and a range into the state, then pass a recording sheet to
// WriteCsvToWorksheet. They judge the result by the sheet's texts, formats and calls and by the
// log lines of the TolEasy double.
TEST(CellRangeTest, AddressesBecomeNumbersAndInvalidOnesLeaveZeros) {
    struct Case {
        const char* text;
        int32_t column;
        int32_t row;
    };
    // Letters count in base 26: "iv" is 9 * 26 + 22 = 256, the last column. "iw" would be 257, so
    // only the "i" counts: column 9, and no row. A row above 65536 gives 0 but keeps the column,
    // while a letter with nothing after it leaves both at 0.
    const Case cases[] = {
        {"iv65536", 256, 65536}, {"AA1", 27, 1}, {"a1", 1, 1},   {"A1", 1, 1},
        {"iw1", 9, 0},           {"ja1", 10, 0}, {"a65537", 1, 0}, {"b", 0, 0},
        {"1a", 0, 0},            {"Z10", 26, 10}, {"a$5", 1, 0},   {"あ1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new state for each case, so numbers left by the previous address cannot pass for this
        // one's.
        testing::TolEasyDouble easy;
        CsvActionState state(easy);
        state.Parameter.StartCell = c.text;
        ParseStartCell(state);
        EXPECT_EQ(state.Parameter.StartColumn, c.column);
        EXPECT_EQ(state.Parameter.StartRow, c.row);
    }
    // The letters have no zero digit: 26 is Z, 27 is AA, and 52 = 1 * 26 + 26 is AZ.
    const std::tuple<int32_t, int32_t, const char*> back[] = {
        {1, 1, "A1"}, {26, 1, "Z1"}, {27, 1, "AA1"}, {52, 3, "AZ3"}, {256, 1, "IV1"}, {256, 65536, "IV65536"}};
    for (const auto& [column, row, text] : back) EXPECT_EQ(CellAddressText(column, row), text);
}

TEST(CellRangeTest, TheTimeStampMovesTheStartByPattern) {
    struct Case {
        int16_t pattern;
        const char* start;
        const char* end;
        int32_t startRow, startColumn;
        int16_t rowShift, columnShift;
    };
    // B2 is row 2, column 2. One column right gives row 2, column 3 and a column shift of 1; one
    // row down gives row 3, column 2 and a row shift of 1.
    const Case cases[] = {
        {1, "B2", "F10", 2, 3, 0, 1},  // along rows: one column right
        {1, "B2", "B10", 3, 2, 1, 0},  // one column wide: one row down
        {3, "B2", "F10", 3, 2, 1, 0},  // down columns: one row down
        {3, "B2", "F2", 2, 3, 0, 1},   // one row high: one column right
        {2, "B2", "B2", 2, 2, 0, 0},   // one cell: no move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ":" + c.end + " pattern " + std::to_string(c.pattern));
        testing::TolEasyDouble easy;
        CsvActionState state(easy);
        auto& p = state.Parameter;
        // The pattern and the stamp option are set before parsing because they decide the move.
        // The move also depends on the size of the range, so the result is read only after both
        // corners are parsed.
        p.DataWritePattern = c.pattern;
        p.TimeStampUsed = kOptionOn;
        p.StartCell = c.start;
        p.EndCell = c.end;
        ParseStartCell(state);
        ParseEndCell(state);
        EXPECT_EQ(std::pair(p.StartRow, p.StartColumn), std::pair(c.startRow, c.startColumn));
        EXPECT_EQ(std::pair(state.StampRowShift, state.StampColumnShift),
                  std::pair(c.rowShift, c.columnShift));
    }
}

class SheetWriterTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        easy.plainCsvLines = true;
        state.LogTag = "TolCsv:Out:";
        state.TempCsvPath = (home() / "data.$$$").string();
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // The file's lines, CR LF ended; the counts as the workbook output makes them.
    void data(const std::vector<std::string>& lines, int32_t columns, int32_t rows) {
        // Binary mode keeps the CR LF endings exactly as written.
        std::ofstream out(state.TempCsvPath, std::ios::binary);
        for (const auto& line : lines) out << line << "\r\n";
        // The counts are given by hand and not taken from `lines`, so a test must pass values that
        // fit its file and leave out header lines that are not written.
        state.CsvColumnCount = columns;
        state.CsvRowCount = rows;
    }
    void range(int16_t pattern, const char* start, const char* end, bool stamp = false) {
        auto& p = state.Parameter;
        p.DataWritePattern = pattern;
        p.TimeStampUsed = stamp ? kOptionOn : 0;
        p.StartCell = start;
        p.EndCell = end;
        // Clears the numbers of an earlier range, since an invalid address may leave them
        // untouched. The parsing must come last, as it reads the fields set above.
        p.StartRow = p.StartColumn = p.EndRow = p.EndColumn = 0;
        ParseStartCell(state);
        ParseEndCell(state);
    }
    // The sheet's texts over `rows` x `columns` from A1, "." for an empty cell, rows joined by "|".
    std::string grid(int rows, int columns) const {
        std::string out;
        for (int r = 1; r <= rows; ++r) {
            if (r > 1) out += "|";
            for (int c = 1; c <= columns; ++c) {
                // Rows and columns count from 1, as on the sheet.
                const std::string text = content->text(r, c);
                out += (c > 1 ? " " : "") + (text.empty() ? std::string(".") : text);
            }
        }
        return out;
    }

    testing::TolEasyDouble easy;
    CsvActionState state{easy};
    // `sheet` is what the writer receives; `content` is the record of the same sheet that the
    // tests read.
    automation::DispatchPtr sheet;
    std::shared_ptr<testing::SheetContent> content;
    double stamp = automation::makeDate(2026, 12, 17, 9, 30, 0);

    // Replaces both together, so the calls, texts and formats start empty.
    void make() { std::tie(sheet, content) = testing::makeRecordingSheet(); }
};

TEST_F(SheetWriterTest, EachPatternLaysTheRecordsAsItsExamples) {
    struct Case {
        int16_t pattern;
        const char* end;
        const char* sheet;  // 4 x 4 from A1
        int32_t blockRows, blockColumns;
    };
    // The range holds three values across or down, and each record has five. Pattern 1 wraps the
    // record onto a second row (1 2 3, then 4 5), while pattern 2 drops 4 and 5. Patterns 3 and 4
    // do the same down the columns, so pattern 3 needs two columns for each record and four in
    // all.
    const Case cases[] = {
        {1, "C10", "1 2 3 .|4 5 . .|6 7 8 .|9 10 . .", 4, 3},
        {2, "C10", "1 2 3 .|6 7 8 .|. . . .|. . . .", 2, 3},
        {3, "D3", "1 4 6 9|2 5 7 10|3 . 8 .|. . . .", 3, 4},
        {4, "D3", "1 6 . .|2 7 . .|3 8 . .|. . . .", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        make();
        data({"1,2,3,4,5", "6,7,8,9,10"}, 5, 2);
        range(c.pattern, "A1", c.end);
        ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
        EXPECT_EQ(grid(4, 4), c.sheet);
        // One block: a single Value assignment and one number format over the block.
        EXPECT_EQ(content->count("Value="), 1u);
        EXPECT_EQ(content->count("numberFormat="), 1u);
        // The number of formatted cells equals the block's area and its far corner is among them,
        // so the unused rest of the range is left alone.
        EXPECT_EQ(content->formats.size(), static_cast<size_t>(c.blockRows * c.blockColumns));
        EXPECT_EQ(content->formats.count({c.blockRows, c.blockColumns}), 1u);
        EXPECT_TRUE(easy.log.empty());
    }
}

TEST_F(SheetWriterTest, TheStampGoesToTheGivenStartAndTheDataBesideIt) {
    make();
    data({"1,2,3"}, 3, 1);
    // With the stamp on, parsing moves the data start from B2 to C2, so the three values land in
    // columns 3 to 5 while the stamp keeps column 2.
    range(1, "B2", "F10", true);
    ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_EQ(content->localFormats.at({2, 2}), kStampFormat);
    EXPECT_EQ(content->values.at({2, 2}).asDate(), stamp);
    EXPECT_EQ(content->text(2, 3), "1");
    EXPECT_EQ(content->text(2, 5), "3");
    EXPECT_EQ(content->count("NumberFormatLocal="), 1u) << "only the first record stamps";
}

TEST_F(SheetWriterTest, HeaderLinesAndItemColumnsAreLeftOutByKind) {
    struct Case {
        const char* kind;
        std::vector<std::string> lines;
        int32_t columns, rows;
        const char* sheet;  // 2 x 3 from A1, pattern 2
    };
    // Logging data loses one header line and alarm log data three. Trend and sampling data have no
    // header; there the first column, such as D100, is left out. Two-digit years are widened as
    // well: 05 becomes 2005 and 99 becomes 1999.
    const Case cases[] = {
        {"Logging data", {"No.,Date,V", "1,05/01/31,7", "2,,8"}, 3, 2, "1 2005/01/31 7|2 . 8"},
        {"Alarm log data", {"Alarm log", "Node,KX1", "No.,Date,State", "1,99/12/31,ON"}, 3, 1,
         "1 1999/12/31 ON|. . ."},
        {"Trend data", {"D100,1,5", "D101,2,6"}, 3, 2, "1 5 .|2 6 ."},
        {"Sampling data", {"D100,1,5"}, 3, 1, "1 5 .|. . ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        make();
        state.Parameter.DataKindText = c.kind;
        state.Parameter.ItemNamesNotUsed = kOptionOn;
        data(c.lines, c.columns, c.rows);
        range(2, "A1", "C10");
        ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
        EXPECT_EQ(grid(2, 3), c.sheet);
    }
    // Item names used: the header line is written like data.
    make();
    state.Parameter.DataKindText = "Logging data";
    state.Parameter.ItemNamesNotUsed = 0;
    // The row count is now 2, because the header line is counted along with the record.
    data({"No.,Date,V", "1,2,3"}, 3, 2);
    range(2, "A1", "C10");
    ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_EQ(grid(2, 3), "No. Date V|1 2 3");
}

TEST_F(SheetWriterTest, AShortLineLeavesItsCellsEmptyAndAnEmptyLineEndsTheData) {
    make();
    // The count promises four rows, but reading stops at the empty third line, so 7, 8 and 9 are
    // not written.
    data({"1,2,3", "4", "", "7,8,9"}, 3, 4);
    range(2, "A1", "C10");
    ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_EQ(grid(3, 3), "1 2 3|4 . .|. . .");
}

TEST_F(SheetWriterTest, AFailingSheetKeepsTheFileAndLogs327WithTheError) {
    make();
    data({"1,2,3"}, 3, 1);
    range(2, "A1", "C10");
    // Fails the one assignment that carries the whole block, so the write as a whole returns
    // false.
    content->failOn = "Value";
    EXPECT_FALSE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_TRUE(fs::exists(state.TempCsvPath)) << "the CSV copy is still made from it";
    EXPECT_EQ(easy.linesAt(kLogError),
              std::vector<std::string>{"There is no data to support. ERR No = 440, Value failed"});

    // A stamp cell that fails drops the rest of that record, the row's move included, so the
    // next record takes its row.
    make();
    // Cleared so that the comparison below sees only this part's lines.
    easy.log.clear();
    data({"1,2,3", "4,5,6"}, 3, 2);
    // The stamp takes column A and the data start at B.
    range(2, "A1", "D10", true);
    content->failOn = "NumberFormatLocal";
    // A failed stamp does not fail the write. The first record is lost before the row moves on,
    // and the second, which sets no stamp, lands in B1 to D1.
    ASSERT_TRUE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_EQ(grid(2, 4), ". 4 5 6|. . . .");
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{" ERR No = 440, NumberFormatLocal failed"});

    // No file: its path and text 331 at level 32, nothing written.
    make();
    easy.log.clear();
    fs::remove(state.TempCsvPath);
    EXPECT_FALSE(WriteCsvToWorksheet(state, sheet, stamp));
    EXPECT_EQ(easy.linesAt(kLogNotice),
              std::vector<std::string>{state.TempCsvPath + "There was no file specified in the CF card."});
    EXPECT_TRUE(content->calls.empty());
}

}  // namespace
}  // namespace actions::csv
