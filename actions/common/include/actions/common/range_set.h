// The work range `CRangeSet`: a rectangle of cell values kept in memory and written into a
// worksheet in one assignment, since every call into the spreadsheet program costs far more than
// a block of values. Positions are worksheet positions (row, then column, both from 1). The
// filing modules add their reading and CSV members to this class.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <vector>

namespace actions {

// Largest block a build accepts; 0 means no limit.
struct RangeSetLimits {
    int32_t maxRows = 0;
    int32_t maxColumns = 0;
};
// The CSV output action's build: a sheet of 65536 rows by 256 columns.
inline constexpr RangeSetLimits kCsvRangeLimits{65536, 256};

class CRangeSet {
public:
    explicit CRangeSet(RangeSetLimits limits = {}) : m_limits(limits) {}

    // Origin at row `lStartY`, column `lStartX`, `lY` rows by `lX` columns of empty cells (former
    // values dropped). Below 1 row or column, or beyond the build's limits: nothing changes.
    // Result 0.
    int32_t SetWorkRange(int32_t lStartY, int32_t lStartX, int32_t lY, int32_t lX);
    // Grows the block to at least `lY` rows and `lX` columns (a value below 1 keeps that size);
    // values keep their cells; a block without cells becomes one of origin (1, 1). Never
    // shrinks. Beyond the build's limits: nothing changes. Result 0.
    int32_t ReMakeWorkRange(int32_t lY, int32_t lX);
    // Stores the text of `vValue` at row `lY`, column `lX`, growing the block to hold it (an
    // empty block counts its size from origin 0: lY + 1 rows by lX + 1 columns at origin 1, 1).
    // A cell beyond the build's limits stores nothing. Result 0. Throws RunTimeError 9 for a cell
    // above or left of the origin, 13 for a value without a text.
    int32_t SetValue(int32_t lY, int32_t lX, const automation::Variant& vValue);
    // Writes the whole block as one two-dimensional array to the `Value` of
    // Range(Cells(origin), Cells(last)) of `objOutWorksheet`; cells never set empty theirs. A
    // block without cells writes nothing. Result 0. Throws RunTimeError with the spreadsheet's
    // code and description when a call fails.
    int32_t Flash(const automation::DispatchPtr& objOutWorksheet) const;

    int32_t originRow() const { return m_startY; }
    int32_t originColumn() const { return m_startX; }
    int32_t rows() const { return m_rows; }
    int32_t columns() const { return m_columns; }
    // The cell at a worksheet position inside the block (an empty variant when never set).
    const automation::Variant& cell(int32_t row, int32_t column) const;

private:
    bool withinLimits(int32_t rows, int32_t columns) const;

    RangeSetLimits m_limits;
    int32_t m_startY = 0;
    int32_t m_startX = 0;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::vector<automation::Variant> m_cells;  // row-major
};

}  // namespace actions
