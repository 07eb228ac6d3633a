// The cells under a shape's corners (topLeftCell, bottomRightCell), which the office searches in
// one call, against the same search made here probe by probe through the cells' own positions.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

#include <cmath>
#include <fstream>

namespace spreadsheet_test {
namespace {

using spreadsheet::Range;
using spreadsheet::Shape;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

constexpr int32_t kLastColumn = 1024;  // AMJ, 1-based
constexpr int32_t kLastRow = 1048576;

// Points as the layer gives them back to the 1/100 mm the office holds (exact: the layer's
// points are whole 1/100 mm scaled).
int32_t hmm(double points) { return static_cast<int32_t>(std::lround(points * 2540.0 / 72.0)); }

// The last column (1-based) whose left edge is at or before x, and the last row whose top edge is
// at or before y: a binary search reading one cell's position per probe.
std::pair<int32_t, int32_t> cellByProbes(const Worksheet& sheet, int32_t x, int32_t y) {
    int32_t lo = 1, hi = kLastColumn;
    while (lo < hi) {
        const int32_t probe = (lo + hi + 1) / 2;
        if (hmm(VALUE(VALUE(sheet.cells(1, probe)).left())) <= x)
            lo = probe;
        else
            hi = probe - 1;
    }
    const int32_t column = lo;
    lo = 1;
    hi = kLastRow;
    while (lo < hi) {
        const int32_t probe = (lo + hi + 1) / 2;
        if (hmm(VALUE(VALUE(sheet.cells(probe, 1)).top())) <= y)
            lo = probe;
        else
            hi = probe - 1;
    }
    return {column, lo};
}

struct Corners {
    std::pair<int32_t, int32_t> topLeft, bottomRight;
};

Corners cornersOf(const Shape& shape) {
    const Range topLeft = VALUE(shape.topLeftCell());
    const Range bottomRight = VALUE(shape.bottomRightCell());
    return {{VALUE(topLeft.column()), VALUE(topLeft.row())},
            {VALUE(bottomRight.column()), VALUE(bottomRight.row())}};
}

// The corners searched probe by probe: the top-left point, and the point just inside the
// bottom-right corner (a shape ending on a cell border ends in the cell before it).
Corners cornersByProbes(const Worksheet& sheet, const Shape& shape) {
    const int32_t left = hmm(VALUE(shape.left())), top = hmm(VALUE(shape.top()));
    const int32_t width = hmm(VALUE(shape.width())), height = hmm(VALUE(shape.height()));
    return {cellByProbes(sheet, left, top),
            cellByProbes(sheet, left + std::max(width - 1, 0), top + std::max(height - 1, 0))};
}

// A sheet of uneven geometry: columns of 1.27 cm, 5.33 cm, a hidden one (C), 1.27 cm; a row of
// 2.29 cm, a hidden one (2), then rows of the default height.
void writeUnevenBook(const std::string& path) {
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="narrow" style:family="table-column"><style:table-column-properties style:column-width="1.27cm"/></style:style>
  <style:style style:name="wide" style:family="table-column"><style:table-column-properties style:column-width="5.33cm"/></style:style>
  <style:style style:name="tall" style:family="table-row"><style:table-row-properties style:row-height="2.29cm" style:use-optimal-row-height="false"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Uneven">
   <table:table-column table:style-name="narrow"/>
   <table:table-column table:style-name="wide"/>
   <table:table-column table:style-name="narrow" table:visibility="collapse"/>
   <table:table-column table:style-name="narrow" table:number-columns-repeated="3"/>
   <table:table-row table:style-name="tall"><table:table-cell><text:p>top</text:p></table:table-cell></table:table-row>
   <table:table-row table:visibility="collapse"><table:table-cell><text:p>hidden</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell><text:p>third</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
)";
}

class CellUnderPointTest : public OfficeTest {};

// Areas on an empty sheet and on a sheet of uneven columns and rows with a hidden column and a
// hidden row: every corner is the one the probe-by-probe search finds.
TEST_F(CellUnderPointTest, CornersMatchTheSearchByProbes) {
    struct Case {
        const char* cells;  // the area's cells as placed
        const char* topLeft;
        const char* bottomRight;
    };
    // On the uneven sheet, a corner on the hidden column or row lands on the cell after it: its
    // left (top) edge is the same point and the search takes the last cell at or before it.
    const Case uneven[] = {
        {"A1", "A1", "A1"},
        {"A1:B3", "A1", "B3"},
        {"B2:B2", nullptr, nullptr},  // the hidden row: no height, its top is row 3's
        {"C1:D1", "D1", "D1"},  // the hidden column
        {"B1:F9", "B1", "F9"},
    };
    const std::string path = file("uneven.fods");
    writeUnevenBook(path);
    Workbook book = VALUE(app().openWorkbook(path, true));
    Worksheet sheet = VALUE(book.worksheet("Uneven"));
    int n = 0;
    for (const Case& c : uneven) {
        SCOPED_TRACE(c.cells);
        const Shape area = VALUE(spreadsheet::addActionArea(sheet, VALUE(sheet.range(c.cells)),
                                                            "Area" + std::to_string(++n), "Kind=0"));
        const Corners found = cornersOf(area);
        const Corners probed = cornersByProbes(sheet, area);
        EXPECT_EQ(found.topLeft, probed.topLeft);
        EXPECT_EQ(found.bottomRight, probed.bottomRight);
        if (c.topLeft != nullptr) {
            EXPECT_EQ(VALUE(VALUE(area.topLeftCell()).address()), c.topLeft);
            EXPECT_EQ(VALUE(VALUE(area.bottomRightCell()).address()), c.bottomRight);
        }
    }
    book.close(false);

    // An empty sheet of a new book: an area at A1 and one at the sheet's last row and column.
    Workbook blank = newBook();
    Worksheet empty = VALUE(blank.worksheet(1));
    const Shape first = VALUE(spreadsheet::addActionArea(empty, VALUE(empty.range("A1")), "First", "Kind=0"));
    EXPECT_EQ(cornersOf(first).topLeft, std::make_pair(1, 1));
    EXPECT_EQ(cornersOf(first).bottomRight, cornersByProbes(empty, first).bottomRight);
    const Shape last = VALUE(spreadsheet::addActionArea(
        empty, VALUE(empty.range("AMI1048575:AMJ1048576")), "Last", "Kind=0"));
    const Corners lastFound = cornersOf(last);
    EXPECT_EQ(lastFound.topLeft, cornersByProbes(empty, last).topLeft);
    EXPECT_EQ(lastFound.bottomRight, cornersByProbes(empty, last).bottomRight);
    EXPECT_EQ(lastFound.bottomRight, std::make_pair(kLastColumn, kLastRow));
    blank.close(false);
}

// A shape moved past the last column and row: the search stops at its limit, the sheet's last
// cell, as the search by probes does.
TEST_F(CellUnderPointTest, PointsPastTheSheetEndAtItsLastCell) {
    Workbook blank = newBook();
    Worksheet sheet = VALUE(blank.worksheet(1));
    Shape area = VALUE(spreadsheet::addActionArea(sheet, VALUE(sheet.range("B2:C3")), "Far", "Kind=0"));
    const Range lastCell = VALUE(sheet.cells(kLastRow, kLastColumn));
    const double right = VALUE(lastCell.left()) + VALUE(lastCell.width());
    const double bottom = VALUE(lastCell.top()) + VALUE(lastCell.height());
    ASSERT_OK(area.setLeft(right - 10));
    ASSERT_OK(area.setTop(bottom - 10));
    const Corners found = cornersOf(area);
    const Corners probed = cornersByProbes(sheet, area);
    EXPECT_EQ(found.topLeft, probed.topLeft);
    EXPECT_EQ(found.bottomRight, probed.bottomRight);
    EXPECT_EQ(found.bottomRight, std::make_pair(kLastColumn, kLastRow));
    blank.close(false);
}

}  // namespace
}  // namespace spreadsheet_test
