// A rectangle of cells on a worksheet: values in one call, formats, clearing, selection, copy and
// row insertion, and its place on the sheet in points.
#pragma once

#include "spreadsheet/cell_value.h"
#include "spreadsheet/export.h"
#include "spreadsheet/status.h"

#include <memory>
#include <string>

namespace spreadsheet {

namespace detail {
struct RangeImpl;
}
class Worksheet;

class CORVANE_SPREADSHEET_EXPORT Range {
public:
    Range() = default;
    explicit Range(std::shared_ptr<detail::RangeImpl> impl) : m_impl(std::move(impl)) {}
    bool isNull() const { return !m_impl; }

    // 1-based position and size in cells.
    Result<int32_t> row() const;
    Result<int32_t> column() const;
    Result<int32_t> rowCount() const;
    Result<int32_t> columnCount() const;
    Result<Worksheet> worksheet() const;

    // All values in one call: a 1 x 1 block for one cell. Empty cells read as Empty.
    Result<CellBlock> value() const;
    // Writes a block in one call. A block larger than the range is cut (the surplus dropped); a
    // block of one value fills the whole range; a one-row block is repeated on every row.
    // Texts that read as numbers become numbers, except in cells formatted as text ("@").
    Status setValue(const CellBlock& block);
    Status setValue(const CellValue& value);

    // The number format code of the range ("@" for text, "General" ...), English (United States).
    Result<std::string> numberFormat() const;
    Status setNumberFormat(const std::string& code);

    Status clearContents();  // values and formulas; formats stay
    Status select();  // activates the sheet and makes the range (all its areas) the selection
    Status copy();           // marks the range as the application's copy source
    // Inserts cells shifting the cells below down (whole rows for whole-row ranges). When a copy
    // is pending (copy() before), the copied cells fill the inserted ones.
    Status insertShiftDown();

    // Place and size in points from the sheet's top-left corner.
    Result<double> left() const;
    Result<double> top() const;
    Result<double> width() const;
    Result<double> height() const;

    // The range with the same top-left cell and the given size.
    Result<Range> resize(int32_t rows, int32_t columns) const;
    // The block of filled cells around the range's top-left cell, bounded by empty rows and
    // columns.
    Result<Range> currentRegion() const;
    // "A1" or "A1:C4".
    Result<std::string> address() const;

    // A range of several rectangles (a selection of several areas, or an address such as
    // "C3:D4,F8:F9"): every member above works on its first area. 1 for one rectangle.
    Result<int32_t> areaCount() const;
    // Area `index` (1-based) as a range of its own; NotFound beyond the count.
    Result<Range> area(int32_t index) const;

    // The office's own array call with the block as it is, nothing checked or converted beyond
    // the value types: the baseline the write benchmark compares setValue with.
    Status setDataArrayForTest(const CellBlock& block);

    const std::shared_ptr<detail::RangeImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<detail::RangeImpl> m_impl;
};

}  // namespace spreadsheet
