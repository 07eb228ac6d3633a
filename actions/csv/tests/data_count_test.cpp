// Counting the intermediate file before a workbook is written: lines and columns (a one-line file
// and a first line without "," counted as data), DataCount by kind, and the one-sheet check per
// pattern with a record starting a fresh row or column.
#include "actions/csv/cell_range.h"
#include "actions/csv/data_count.h"

#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace actions::csv {
namespace {

class DataCountTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        state.TempCsvPath = (home() / "data.$$$").string();
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    void file(const std::string& text) { std::ofstream(state.TempCsvPath, std::ios::binary) << text; }

    testing::TolEasyDouble easy;
    CsvActionState state{easy};
};

TEST_F(DataCountTest, RowsAreLinesAndColumnsAreCommasPlusOne) {
    struct Case {
        const char* name;
        std::string text;
        int32_t columns, rows;
    };
    std::string eleven = "a,b,c,d,e\r\n";
    for (int i = 0; i < 10; ++i) eleven += "1,2,3,4,5\r\n";
    const Case cases[] = {
        {"eleven lines", eleven, 5, 11},
        {"one line", "1,2,3\r\n", 3, 1},
        {"no comma", "7\r\n8\r\n", 1, 2},
        {"last line without CR LF", "1,2\r\n3,4", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file(c.text);
        int32_t columns = -1, rows = -1;
        EXPECT_EQ(CountCsvData(state, columns, rows), kCountOk);
        EXPECT_EQ(std::pair(columns, rows), std::pair(c.columns, c.rows));
        EXPECT_EQ(state.LineFields.size(), static_cast<size_t>(c.columns) + 1);
    }
    EXPECT_TRUE(easy.log.empty());

    file("");
    int32_t columns = 0, rows = 0;
    EXPECT_EQ(CountCsvData(state, columns, rows), kCountFailed);
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"There is no data to support."});
}

TEST_F(DataCountTest, DataCountFollowsTheKindAndItemNames) {
    struct Case {
        const char* kind;
        int16_t itemNamesUsed;
        int32_t rows;
        int32_t expectedCount, expectedRows;
    };
    const Case cases[] = {
        {"Logging data", 0, 11, 50, 10},
        {"Logging data", kOptionOn, 11, 55, 11},
        {"Trend data", 0, 11, 44, 11},
        {"Sampling data", 0, 11, 44, 11},
        {"Alarm history data", 0, 3, 0, 0},
        {"Alarm block 3", 0, 11, 40, 8},
        {"Alarm block 1", 0, 2, 0, 0},            // never below 0
        {"ロギングデータ", 0, 11, 55, 11},           // another language's text: R x C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.itemNamesUsed));
        state.Parameter.DataKindText = c.kind;
        state.Parameter.ItemNamesUsed = c.itemNamesUsed;
        state.CsvColumnCount = 5;
        state.CsvRowCount = c.rows;
        state.DataCount = 999;  // an earlier output's count never lives on
        ComputeDataCount(state);
        EXPECT_EQ(state.DataCount, c.expectedCount);
        EXPECT_EQ(state.CsvRowCount, c.expectedRows);
    }
}

TEST_F(DataCountTest, TheOneSheetCheckCountsAFreshRowOrColumnPerRecord) {
    struct Case {
        int16_t pattern;
        const char* end;  // from A1
        int32_t columns, rows;
        bool fits;
    };
    const Case cases[] = {
        {1, "D3", 5, 2, false},  // W 4, H 3: two rows per record, 4 > 3 (cells 12 >= 10 would pass)
        {1, "D4", 5, 2, true},
        {1, "C10", 5, 2, true},
        {3, "C4", 5, 2, false},  // H 3, W 4: two columns per record
        {3, "D3", 5, 2, true},
        {2, "B10", 5, 11, false},
        {2, "B10", 5, 10, true},
        {4, "J2", 5, 11, false},  // the column span against the records
        {4, "J2", 5, 10, true},
        {0, "A1", 5, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + " A1:" + c.end);
        auto& p = state.Parameter;
        p.DataWritePattern = c.pattern;
        p.StartCell = "A1";
        p.EndCell = c.end;
        p.StartRow = p.StartColumn = p.EndRow = p.EndColumn = 0;
        ParseStartCell(state);
        ParseEndCell(state);
        state.CsvColumnCount = c.columns;
        state.CsvRowCount = c.rows;
        EXPECT_EQ(FitsOneSheet(state), c.fits);
    }
}

}  // namespace
}  // namespace actions::csv
