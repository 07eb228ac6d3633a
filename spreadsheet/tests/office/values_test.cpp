// Cell values through the office: blocks in one call, cut and repeated blocks, the text format,
// clearing, row insertion from a copy, geometry.
#include "office_fixture.h"

#include "spreadsheet/application.h"

namespace spreadsheet_test {
namespace {

using spreadsheet::CellBlock;
using spreadsheet::CellValue;
using spreadsheet::ErrorCode;

// Writes values to cells through the office and reads them back, to pin down where a block lands,
// when a text turns into a number or date, and how ranges, selections and row insertions behave.
// Each test works on a new book. Many take their data from this function: even columns get
// numbers, odd ones texts, both built from the row-major index, so in a 2 x 3 block position (1,
// 1) holds "t4" and (1, 2) holds 5.5. No two cells are equal, so a shifted or transposed block
// fails the comparison. Block positions count from 0, sheet rows and columns from 1.
CellBlock numbersAndTexts(int32_t rows, int32_t columns) {
    CellBlock block(rows, columns);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            block.at(r, c) = (c % 2) ? CellValue::fromText("t" + std::to_string(r * columns + c))
                                     : CellValue::fromNumber(r * columns + c + 0.5);
    return block;
}

class Values : public OfficeTest {};

// The two corner cells are both part of the range: rows 2 to 11 and columns 2 to 7 give the 10 x 6
// of the block. The values are compared as a whole, so order and kind must match too.
TEST_F(Values, TwoDimensionalBlockRoundTrips) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto range = VALUE(sheet.range(VALUE(sheet.cells(2, 2)), VALUE(sheet.cells(11, 7))));
    const CellBlock block = numbersAndTexts(10, 6);
    ASSERT_OK(range.setValue(block));
    const CellBlock back = VALUE(range.value());
    ASSERT_EQ(back.rows, 10);
    ASSERT_EQ(back.columns, 6);
    EXPECT_EQ(back.values, block.values);
    // One cell reads as a 1 x 1 block; an empty one as Empty.
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(2, 3)).value()), 0, 0), CellValue::fromText("t1"));
    // A1 lies just outside the range, which starts at B2.
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(1, 1)).value()), 0, 0), CellValue::empty());
}

// One write whose block and range may differ in size. A 4 x 4 block into a 2 x 3 range leaves 2 x
// 3 cells written, and a 2 x 2 block into a 3 x 3 range leaves 2 x 2.
struct ShapeCase {
    const char* name;
    int32_t blockRows, blockColumns;  // the block written
    int32_t rangeRows, rangeColumns;  // the range written to (from B2)
    // What lands in rows/columns of B2:F6 (5 x 5): the written part's size.
    int32_t expectRows, expectColumns;
};

class ValueShapes : public OfficeTest, public ::testing::WithParamInterface<ShapeCase> {};

// Reads the same 5 x 5 cells from B2 in each case, more than any range here covers, so a write
// that spills over the range's edge shows as a cell that should be empty.
TEST_P(ValueShapes, WritesOnlyWhatFitsAndRepeatsRowsAndScalars) {
    const ShapeCase& c = GetParam();
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto range = VALUE(VALUE(sheet.cells(2, 2)).resize(c.rangeRows, c.rangeColumns));
    const CellBlock block = numbersAndTexts(c.blockRows, c.blockColumns);
    ASSERT_OK(range.setValue(block));
    const CellBlock area = VALUE(VALUE(VALUE(sheet.cells(2, 2)).resize(5, 5)).value());
    for (int32_t r = 0; r < 5; ++r) {
        for (int32_t col = 0; col < 5; ++col) {
            const bool written = r < c.expectRows && col < c.expectColumns;
            // Three sources for a written cell: the single value of a 1 x 1 block, row 0 of a
            // one-row block, or else the block's own position. For the one-row case repeated over
            // three rows, r = 2 and col = 1 expect block.at(0, 1), which is "t1". The 1 x 1 case
            // must be tested first, as its column index would otherwise run past the block.
            const CellValue expected = !written ? CellValue::empty()
                                       : (c.blockRows == 1 && c.blockColumns == 1)
                                           ? block.at(0, 0)
                                           : block.at(c.blockRows == 1 ? 0 : r, col);
            EXPECT_EQ(CELL(area, r, col), expected) << c.name << " at " << r << "," << col;
        }
    }
    // The cell next to the range stays untouched.
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(2 + c.rangeRows, 2)).value()), 0, 0),
              CellValue::empty());
}

// The names also become the test names through the function at the end, so they must stay
// different after its replacements.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueShapes,
    ::testing::Values(ShapeCase{"surplus columns dropped", 1, 5, 1, 3, 1, 3},
                      ShapeCase{"surplus rows and columns dropped", 4, 4, 2, 3, 2, 3},
                      ShapeCase{"one row repeated on every row", 1, 3, 3, 3, 3, 3},
                      ShapeCase{"one value fills the range", 1, 1, 2, 4, 2, 4},
                      ShapeCase{"smaller block leaves the rest", 2, 2, 3, 3, 2, 2}),
    [](const auto& suite) {
        // GoogleTest accepts only letters, digits and underscores here: "surplus rows and columns
        // dropped" becomes "surplus_rows_and_columns_dropped". The cast is needed because isalnum
        // is undefined for negative char values.
        std::string n = suite.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Values, TextFormatKeepsLeadingZerosAndGeneralMakesNumbers) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto texts = VALUE(VALUE(sheet.cells(1, 1)).resize(1, 3));
    // The format has to be set before the write, since a text is interpreted when it is put into
    // the cell.
    ASSERT_OK(texts.setNumberFormat("@"));
    EXPECT_EQ(VALUE(texts.numberFormat()), "@");
    CellBlock row(1, 3);
    row.at(0, 0) = CellValue::fromText("0012");
    row.at(0, 1) = CellValue::fromText("00FF");
    row.at(0, 2) = CellValue::fromText("1e3");
    ASSERT_OK(texts.setValue(row));
    EXPECT_EQ(VALUE(texts.value()).values, row.values);
    // Without the text format, texts that read as numbers become numbers, the others stay texts.
    auto general = VALUE(VALUE(sheet.cells(2, 1)).resize(1, 3));
    // The same three texts, now in row 2 without a format: "0012" loses its zeros, "1e3" is read
    // as an exponent and gives 1000, and "00FF" is no decimal number.
    ASSERT_OK(general.setValue(row));
    const CellBlock back = VALUE(general.value());
    EXPECT_EQ(CELL(back, 0, 0), CellValue::fromNumber(12));
    EXPECT_EQ(CELL(back, 0, 1), CellValue::fromText("00FF"));
    EXPECT_EQ(CELL(back, 0, 2), CellValue::fromNumber(1000));
}

// One block over cells of several formats: only the text-formatted cells keep number-like texts,
// wherever they sit in the block (a column, a row, one cell, or a text format that is not "@"),
// and a range whose cells share one format is handled the same way.
TEST_F(Values, NumberLikeTextsStayTextsOnlyInTextCellsOfAMixedBlock) {
    struct Case {
        const char* name;
        const char* textCells;   // the cells given a text format, or "" for none
        const char* textFormat;  // that format's code
    };
    // The block always goes to B2:E5, so these addresses pick a part of it, all of it or nothing.
    // In the format with a prefix, the quoted part is literal text and @ stands for the cell's
    // text.
    const Case cases[] = {
        {"a column", "C2:C5", "@"},
        {"a row", "B4:E4", "@"},
        {"one cell", "E5", "@"},
        {"two parts", "B2:B3,D5:E5", "@"},
        {"a text format with a prefix", "C2:D3", "\"No \"@"},
        {"the whole block", "B2:E5", "@"},
        {"none", "", "@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = newBook();
        auto sheet = VALUE(book.worksheet(1));
        std::vector<std::string> textCells;
        // Splits the list at commas: "B2:B3,D5:E5" gives "B2:B3", then "D5:E5". The last part has
        // no comma, so it is taken whole and the rest becomes empty, which ends the loop. An empty
        // list gives no parts, and no format is set.
        for (std::string rest = c.textCells; !rest.empty();) {
            const size_t comma = rest.find(',');
            textCells.push_back(rest.substr(0, comma));
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        for (const std::string& cells : textCells)
            ASSERT_OK(VALUE(sheet.range(cells)).setNumberFormat(c.textFormat));
        CellBlock block(4, 4);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 4; ++col)
                block.at(r, col) = CellValue::fromText("00" + std::to_string(r * 4 + col + 1));
        // The block holds "001" to "0016", numbered along the rows. Each reads as a number, so
        // only the cell's format can decide what it becomes.
        auto range = VALUE(sheet.range("B2:E5"));
        ASSERT_OK(range.setValue(block));
        const CellBlock back = VALUE(range.value());
        for (int32_t r = 0; r < 4; ++r) {
            for (int32_t col = 0; col < 4; ++col) {
                bool inText = false;
                for (const std::string& cells : textCells) {
                    auto part = VALUE(sheet.range(cells));
                    const int32_t top = VALUE(part.row()), left = VALUE(part.column());
                    // The block starts at row 2 and column 2, hence the + 2 on both positions. For
                    // part D5:E5, top is 5 and left is 4: r = 3, col = 2 is cell D5 and lies
                    // inside, so "0015" must come back as text, while r = 3, col = 1 is C5 and
                    // must be the number 14.
                    inText =
                        inText || (r + 2 >= top && r + 2 < top + VALUE(part.rowCount()) &&
                                   col + 2 >= left && col + 2 < left + VALUE(part.columnCount()));
                }
                const int n = r * 4 + col + 1;
                EXPECT_EQ(CELL(back, r, col), inText ? CellValue::fromText("00" + std::to_string(n))
                                                     : CellValue::fromNumber(n))
                    << "row " << r + 2 << " column " << col + 2;
            }
        }
        ASSERT_OK(book.close(false));
    }
}

// Addresses in the forms callers write, each naming the same cells; a block goes there.
TEST_F(Values, AddressFormsNameTheSameCells) {
    struct Case {
        const char* address;
        const char* expected;
    };
    // Covers lower case, absolute signs, corners given in any order, one cell and columns of
    // several letters. AMJ is column 1024 (676 + 13 * 26 + 10), and AMK is the one after it.
    const Case cases[] = {
        {"B2:D3", "B2:D3"}, {"b2:d3", "B2:D3"}, {"$B$2:$D$3", "B2:D3"},
        {"D3:B2", "B2:D3"}, {"B3:D2", "B2:D3"}, {"C2", "C2"},
        {"AA10", "AA10"},   {"$AMJ$1", "AMJ1"}, {"AMK1", "AMK1"},
    };
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto range = VALUE(sheet.range(c.address));
        EXPECT_EQ(VALUE(range.address()), c.expected);
        // The block takes its size from the range itself: 2 x 3 for B2:D3, whichever way the
        // corners were given.
        const CellBlock block =
            numbersAndTexts(VALUE(range.rowCount()), VALUE(range.columnCount()));
        ASSERT_OK(range.setValue(block));
        // Read back through the plain form of the address, so a range that reports the right
        // address but writes elsewhere fails.
        EXPECT_EQ(VALUE(VALUE(sheet.range(c.expected)).value()).values, block.values);
        // The cases share one sheet, and several write the same values to the same cells. Without
        // clearing, a write that went nowhere would pass on what the case before it left.
        ASSERT_OK(range.clearContents());
    }
    // Not an address at all: refused.
    for (const char* wrong : {"B0", "B2:", "2B"}) {
        // Rows count from 1, a colon needs a second corner, and the column comes before the row.
        EXPECT_FALSE(sheet.range(wrong).ok()) << wrong;
    }
}

// A range keeps naming its cells when rows are put in above it between making it and writing.
TEST_F(Values, ARangeMovedByInsertedRowsIsWrittenWhereItIsNow) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto range = VALUE(sheet.range("B3:C4"));
    ASSERT_OK(VALUE(sheet.rows(1)).insertShiftDown());
    EXPECT_EQ(VALUE(range.address()), "B4:C5");
    // Made after the first insertion, so it names B3:C4 as the sheet stands now. The next
    // insertion moves it down one row, and its address is not asked for again: the write is the
    // first call that has to find the new place.
    auto again = VALUE(sheet.range("B3:C4"));
    ASSERT_OK(VALUE(sheet.rows(2)).insertShiftDown());
    const CellBlock block = numbersAndTexts(2, 2);
    ASSERT_OK(again.setValue(block));
    EXPECT_EQ(VALUE(VALUE(sheet.range("B4:C5")).value()).values, block.values);
    // Row 3 belongs to the place before the move. A write there would fill B3:C3.
    for (const auto& v : VALUE(VALUE(sheet.range("B3:C3")).value()).values)
        EXPECT_EQ(v, CellValue::empty());
}

TEST_F(Values, TextsThatReadAsDatesBecomeDatesOutsideTextCells) {
    struct Case {
        const char* text;
        CellValue expected;
        const char* format;  // the cell's format afterwards; null: not checked
    };
    // Dates are day counts from 1899-12-30, which makes 2 January 2024 day 45293. A time is the
    // fraction of a day: 12:00 adds 0.5, and 18:00:00 alone is 18 / 24 = 0.75. "1/2/2024" is read
    // with the month first. A day or month that does not exist, such as 29 February 2023, leaves
    // the text as it was.
    const Case cases[] = {
        {"2024/01/02", CellValue::fromNumber(45293), "YYYY/MM/DD"},
        {"2024-01-02", CellValue::fromNumber(45293), "YYYY/MM/DD"},
        {"1/2/2024", CellValue::fromNumber(45293), "YYYY/MM/DD"},
        {"2024/01/02 12:00", CellValue::fromNumber(45293.5), "YYYY/MM/DD HH:MM:SS"},
        {"18:00:00", CellValue::fromNumber(0.75), "HH:MM:SS"},
        {"2023/02/29", CellValue::fromText("2023/02/29"), nullptr},
        {"2024/13/01", CellValue::fromText("2024/13/01"), nullptr},
        {"24:00", CellValue::fromText("24:00"), nullptr},
        {"12/2024", CellValue::fromText("12/2024"), nullptr},
    };
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    const int32_t n = static_cast<int32_t>(std::size(cases));
    CellBlock column(n, 1);
    // All texts go down in one column block, so case i ends up in row i + 1.
    for (int32_t i = 0; i < n; ++i) column.at(i, 0) = CellValue::fromText(cases[i].text);
    ASSERT_OK(VALUE(VALUE(sheet.cells(1, 1)).resize(n, 1)).setValue(column));
    // In a text-formatted column the same texts stay texts.
    auto texts = VALUE(VALUE(sheet.cells(1, 2)).resize(n, 1));
    ASSERT_OK(texts.setNumberFormat("@"));
    ASSERT_OK(texts.setValue(column));
    for (int32_t i = 0; i < n; ++i) {
        auto cell = VALUE(sheet.cells(i + 1, 1));
        const CellValue got = CELL(VALUE(cell.value()), 0, 0);
        // Compared field by field because the number needs a tolerance: fractions of a day need
        // not come back bit for bit.
        EXPECT_EQ(got.kind, cases[i].expected.kind) << cases[i].text;
        EXPECT_NEAR(got.number, cases[i].expected.number, 1e-9) << cases[i].text;
        EXPECT_EQ(got.text, cases[i].expected.text) << cases[i].text;
        if (cases[i].format) {
            EXPECT_EQ(VALUE(cell.numberFormat()), cases[i].format) << cases[i].text;
        }
        EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(i + 1, 2)).value()), 0, 0),
                  CellValue::fromText(cases[i].text));
    }
}

TEST_F(Values, ClearContentsKeepsTheFormat) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto range = VALUE(VALUE(sheet.cells(3, 3)).resize(2, 2));
    ASSERT_OK(range.setNumberFormat("@"));
    // The text format is in place first, so the cells hold the text "0001" and not the number 1
    // when they are cleared.
    ASSERT_OK(range.setValue(CellValue::fromText("0001")));
    ASSERT_OK(range.clearContents());
    const CellBlock back = VALUE(range.value());
    for (const auto& v : back.values) EXPECT_EQ(v, CellValue::empty());
    EXPECT_EQ(VALUE(range.numberFormat()), "@");
}

// Rows 4 to 6 start as "above", the row to copy, and "below". Afterwards row 5 and row 6 both hold
// the copied row, and "below" has moved to row 7.
TEST_F(Values, InsertingACopiedRowDoublesItAndMovesTheRestDown) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto other = VALUE(book.addWorksheet());
    ASSERT_OK(VALUE(sheet.cells(4, 1)).setValue(CellValue::fromText("above")));
    ASSERT_OK(VALUE(VALUE(sheet.cells(5, 1)).resize(1, 3)).setValue(numbersAndTexts(1, 3)));
    ASSERT_OK(VALUE(sheet.cells(6, 1)).setValue(CellValue::fromText("below")));
    ASSERT_OK(other.activate());
    // The row copy as the report's row insertion does it: select, copy, insert, end copy mode.
    ASSERT_OK(sheet.activate());
    // The copy and the insertion go through the selection, not through this range, so the
    // addresses are compared first to show that both mean row 5.
    auto row5 = VALUE(sheet.rows(5));
    ASSERT_OK(row5.select());
    auto selection = VALUE(app().selection());
    EXPECT_EQ(VALUE(selection.address()), VALUE(row5.address()));
    ASSERT_OK(selection.copy());
    EXPECT_TRUE(VALUE(app().cutCopyMode()));
    // While copy mode is on, this inserts the copied row; without a copy, as in
    // InsertWithoutCopyShiftsCellsDown, it inserts empty cells.
    ASSERT_OK(selection.insertShiftDown());
    ASSERT_OK(app().setCutCopyMode(false));
    EXPECT_FALSE(VALUE(app().cutCopyMode()));
    // Four rows from A4, which is one more than were filled, because the insertion adds a row.
    const CellBlock block = VALUE(VALUE(VALUE(sheet.cells(4, 1)).resize(4, 3)).value());
    EXPECT_EQ(CELL(block, 0, 0), CellValue::fromText("above"));
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(CELL(block, 1, c), numbersAndTexts(1, 3).at(0, c));
        EXPECT_EQ(CELL(block, 2, c), numbersAndTexts(1, 3).at(0, c));
    }
    EXPECT_EQ(CELL(block, 3, 0), CellValue::fromText("below"));
}

TEST_F(Values, TheSelectionReportsEachOfItsAreas) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    VALUE(book.addWorksheet());  // another sheet is active until a range is selected
    // One rectangle, as the view holds it.
    ASSERT_OK(VALUE(sheet.range("C3:E10")).select());
    auto one = VALUE(app().selection());
    EXPECT_EQ(VALUE(one.address()), "C3:E10");
    EXPECT_EQ(VALUE(one.areaCount()), 1);
    EXPECT_EQ(VALUE(VALUE(one.area(1)).address()), "C3:E10");
    // Areas count from 1, and asking past the last one is an error, not an empty range.
    EXPECT_EQ(one.area(2).status().code, ErrorCode::NotFound);
    // Two areas: each reported in order; the range itself stands for its first area.
    auto two = VALUE(sheet.range("C3:D4,F8:F9"));
    EXPECT_EQ(VALUE(two.areaCount()), 2);
    ASSERT_OK(two.select());
    auto picked = VALUE(app().selection());
    ASSERT_EQ(VALUE(picked.areaCount()), 2);
    EXPECT_EQ(VALUE(picked.address()), "C3:D4");
    // Row and column are those of C3, the top left cell of the first area; F8:F9 is reached only
    // through area(2).
    EXPECT_EQ(std::pair(VALUE(picked.row()), VALUE(picked.column())), std::pair(3, 3));
    auto last = VALUE(picked.area(2));
    EXPECT_EQ(VALUE(last.address()), "F8:F9");
    EXPECT_EQ(std::pair(VALUE(last.rowCount()), VALUE(last.columnCount())), std::pair(2, 1));
    EXPECT_EQ(VALUE(VALUE(last.worksheet()).name()), VALUE(sheet.name()));
    // An empty part before or after the comma and a semicolon as separator are refused when the
    // range is made, before anything could be selected.
    for (const char* bad : {"C3:D4,", ",C3", "C3;D4"})
        EXPECT_EQ(sheet.range(bad).status().code, ErrorCode::InvalidArgument) << bad;
}

TEST_F(Values, InsertWithoutCopyShiftsCellsDown) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    ASSERT_OK(VALUE(sheet.cells(1, 1)).setValue(CellValue::fromNumber(1)));
    ASSERT_OK(VALUE(sheet.cells(1, 2)).setValue(CellValue::fromNumber(2)));
    // Only column A moves: the 1 goes from A1 to A2, while the 2 in B1 stays, since the range
    // inserted at is one cell and not a whole row.
    ASSERT_OK(VALUE(sheet.cells(1, 1)).insertShiftDown());
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(2, 1)).value()), 0, 0), CellValue::fromNumber(1));
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(1, 2)).value()), 0, 0), CellValue::fromNumber(2));
}

TEST_F(Values, GeometryIsInPointsAndAddsUp) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    auto b2 = VALUE(sheet.cells(2, 2));
    auto c3 = VALUE(sheet.cells(3, 3));
    // C3 touches B2 at its lower right corner, so its left and top must equal B2's position plus
    // B2's size. The comparisons allow 0.1 for rounding.
    const double left = VALUE(b2.left()), top = VALUE(b2.top());
    const double width = VALUE(b2.width()), height = VALUE(b2.height());
    EXPECT_GT(left, 0);
    EXPECT_GT(width, 0);
    EXPECT_NEAR(VALUE(c3.left()), left + width, 0.1);
    EXPECT_NEAR(VALUE(c3.top()), top + height, 0.1);
    auto block = VALUE(b2.resize(2, 3));
    EXPECT_EQ(VALUE(block.address()), "B2:D3");
    // Columns B to D of a new sheet share the default width, so three of them are three times as
    // wide as B.
    EXPECT_NEAR(VALUE(block.width()), 3 * width, 0.1);
    EXPECT_EQ(VALUE(VALUE(sheet.range("A1:C4")).rowCount()), 4);
    EXPECT_FALSE(sheet.range("A1;rm").ok());
}

TEST_F(Values, UsedRangeCoversWrittenCells) {
    auto book = newBook();
    auto sheet = VALUE(book.worksheet(1));
    ASSERT_OK(VALUE(sheet.cells(3, 2)).setValue(CellValue::fromNumber(1)));
    ASSERT_OK(VALUE(sheet.cells(7, 5)).setValue(CellValue::fromText("x")));
    // The used range is the smallest rectangle around the written cells, B3 and E7. It starts at
    // the first used row and column, not at A1, and includes corners that were never written, such
    // as E3.
    EXPECT_EQ(VALUE(VALUE(sheet.usedRange()).address()), "B3:E7");
}

}  // namespace
}  // namespace spreadsheet_test
