// The work range (see range_set.h): sizes, cells and the worksheet members.
#include "actions/common/range_set.h"

#include "actions/common/run_time_error.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <limits>
#include <new>
#include <string>

namespace actions {

namespace {

// The largest cell count a block may have: the original counts cells in a 32-bit number.
constexpr int64_t kMaxCells = std::numeric_limits<int32_t>::max();

// Rows of a per-file block that the workbook form leaves out.
constexpr int32_t kSendNameRow = 9;
// Also the least number of rows a block needs for FlashDataExcel().
constexpr int32_t kSendNumberRow = 10;

// The outcome of a chain of worksheet calls: the result code, the error details the object gave
// and the member that failed, which failure() turns into one message.
struct SheetCall {
    automation::HRESULT hr = automation::S_OK;
    automation::ErrorInfo error;
    std::string what;
};

automation::DispatchPtr cellOf(const automation::DispatchPtr& sheet, int32_t row, int32_t column,
                               SheetCall& call) {
    automation::Variant cell;
    call.hr = automation::callMethod(sheet.get(), "Cells",
                                     {automation::Variant(row), automation::Variant(column)}, &cell,
                                     &call.error);
    // A call that succeeds without giving an object is turned into a failure, so callers can test
    // the pointer alone and still find a reason in `call`.
    if (automation::SUCCEEDED(call.hr) && !cell.asObject()) call.hr = automation::E_FAIL;
    if (automation::FAILED(call.hr)) call.what = "Cells";
    return cell.asObject();
}

// The range from (r1, c1) to (r2, c2) of `sheet`, or null with `call` telling why.
automation::DispatchPtr areaOf(const automation::DispatchPtr& sheet, int32_t r1, int32_t c1,
                               int32_t r2, int32_t c2, SheetCall& call) {
    // Both corners are fetched as cell objects before "Range" is asked for; the first failure ends
    // the chain and stays in `call`.
    const automation::DispatchPtr first = cellOf(sheet, r1, c1, call);
    if (!first) return {};
    const automation::DispatchPtr last = cellOf(sheet, r2, c2, call);
    if (!last) return {};
    automation::Variant range;
    call.hr = automation::callMethod(sheet.get(), "Range",
                                     {automation::Variant(first), automation::Variant(last)},
                                     &range, &call.error);
    if (automation::SUCCEEDED(call.hr) && !range.asObject()) call.hr = automation::E_FAIL;
    if (automation::FAILED(call.hr)) {
        call.what = "Range";
        return {};
    }
    return range.asObject();
}

// The object's own description is preferred; without one the text names the member, as in "Cells
// failed".
std::string failure(const SheetCall& call) {
    return call.error.description.empty() ? call.what + " failed" : call.error.description;
}

}  // namespace

// A limit of 0 means no limit in that direction.
bool CRangeSet::withinLimits(int32_t rows, int32_t columns) const {
    return (m_build.maxRows == 0 || rows <= m_build.maxRows) &&
           (m_build.maxColumns == 0 || columns <= m_build.maxColumns);
}

// Stores the description and hands the number back, so a method can record and return an error in
// one statement.
int32_t CRangeSet::raise(int32_t number, std::string description) {
    m_lastError = std::move(description);
    return number;
}

// Rows come before columns in each pair. A size below 1 or past the build's limits returns 0 and
// leaves the former block in place, so a 0 does not prove that the block was set.
int32_t CRangeSet::SetWorkRange(int32_t lStartY, int32_t lStartX, int32_t lY, int32_t lX) {
    if (lX < 1 || lY < 1 || !withinLimits(lY, lX)) return 0;
    // Multiplied in 64 bits: 70000 by 70000 is 4,900,000,000, which would not fit in 32 bits and
    // could pass the check below.
    const int64_t count = int64_t{lY} * lX;
    if (count > kMaxCells) return raise(kErrOverflow, "Overflow");
    try {
        m_cells.reset(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return raise(kErrOutOfMemory, "Out of memory");
    }
    // Origin and size change only once the cells have been allocated, so running out of memory
    // leaves them as they were.
    m_startY = lStartY;
    m_startX = lStartX;
    m_rows = lY;
    m_columns = lX;
    return 0;
}

// Grows the block while keeping its origin and contents; it does not shrink. A size below 1 stands
// for the current one.
int32_t CRangeSet::ReMakeWorkRange(int32_t lY, int32_t lX) {
    if (lX < 1) lX = m_columns;
    if (lY < 1) lY = m_rows;
    if (m_columns >= lX && m_rows >= lY) return 0;
    if (!withinLimits(lY, lX)) return 0;
    // With no block yet there is nothing to keep, so a new one starts at row 1, column 1.
    if (m_columns < 1 || m_rows < 1) return SetWorkRange(1, 1, lY, lX);
    // Each direction takes the larger size: a block of 5 by 3 asked for 2 by 8 becomes 5 by 8.
    const int32_t rows = std::max(lY, m_rows);
    const int32_t columns = std::max(lX, m_columns);
    if (int64_t{rows} * columns > kMaxCells) return raise(kErrOverflow, "Overflow");
    try {
        // The old sizes are needed to find each cell's former place, so m_rows and m_columns are
        // updated only afterwards.
        m_cells.regrow(m_rows, m_columns, rows, columns);
    } catch (const std::bad_alloc&) {
        return raise(kErrOutOfMemory, "Out of memory");
    }
    m_rows = rows;
    m_columns = columns;
    return 0;
}

// Stores the value as text, growing the block to reach the cell. Row and column are worksheet
// positions, and a position past the build's limits is ignored with 0.
int32_t CRangeSet::SetValue(int32_t lY, int32_t lX, const automation::Variant& vValue) {
    if (!withinLimits(lY, lX)) return 0;
    std::string text;
    // Converted before the block grows, so a value without a text form changes nothing.
    if (automation::FAILED(vValue.toText(&text))) return raise(kErrTypeMismatch, "Type mismatch");
    // The size needed is counted from the origin: with the origin at row 3, row 7 needs 7 - 3 + 1
    // = 5 rows.
    if (int32_t error = ReMakeWorkRange(lY - m_startY + 1, lX - m_startX + 1)) return error;
    // Worked out after the growth, which may have created the block and moved the origin to 1, 1.
    const int64_t row = int64_t{lY} - m_startY;
    const int64_t column = int64_t{lX} - m_startX;
    // A cell before the origin has no element; one beyond the block could not be grown to.
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return raise(kErrSubscript, "Subscript out of range");
    try {
        m_cells.setText(static_cast<size_t>(row * m_columns + column), text);
    } catch (const std::bad_alloc&) {
        return raise(kErrOutOfMemory, "Out of memory");
    }
    return 0;
}

// Writes the block to the sheet through one array and a single "Value" assignment. Rows left out
// close up rather than leave a gap: of 12 rows, 10 are written, and block row 11 lands in the
// ninth row of the area.
int32_t CRangeSet::flashRows(const automation::DispatchPtr& sheet, bool skipSendRows) {
    if (m_columns < 1 || m_rows < 1) return 0;
    std::vector<int32_t> rows;
    for (int32_t r = 1; r <= m_rows; ++r)
        if (!skipSendRows || (r != kSendNameRow && r != kSendNumberRow)) rows.push_back(r);
    automation::SafeArray values;
    automation::SafeArray::create(automation::VarType::Variant,
                                  {automation::ArrayBound{1, static_cast<uint32_t>(rows.size())},
                                   automation::ArrayBound{1, static_cast<uint32_t>(m_columns)}},
                                  &values);
    // `rows` holds block rows counted from 1, the array also counts from 1, and the cell store
    // counts from 0.
    for (size_t i = 0; i < rows.size(); ++i)
        for (int32_t c = 0; c < m_columns; ++c)
            *values.at(static_cast<int32_t>(i) + 1, c + 1) =
                m_cells.value(static_cast<size_t>(rows[i] - 1) * m_columns + c);
    SheetCall call;
    const automation::DispatchPtr area =
        areaOf(sheet, m_startY, m_startX, m_startY + static_cast<int32_t>(rows.size()) - 1,
               m_startX + m_columns - 1, call);
    // Without an area, `call` already holds the failure from areaOf() and must not be overwritten.
    if (area) {
        call.hr = automation::putProperty(area.get(), "Value", automation::Variant(std::move(values)),
                                          &call.error);
        call.what = "Value";
    }
    if (automation::FAILED(call.hr)) return raise(kErrAutomation, failure(call));
    return 0;
}

int32_t CRangeSet::Flash(const automation::DispatchPtr& objOutWorksheet) {
    return flashRows(objOutWorksheet, false);
}

// The build check comes first, so a build without this member reports that even for an empty
// block. A block of exactly 10 rows passes and writes 8.
int32_t CRangeSet::FlashDataExcel(const automation::DispatchPtr& objOutWorksheet) {
    if (!m_build.hasFlashDataExcel)
        return raise(kErrNoSuchMember, "Object doesn't support this property or method");
    if (m_columns < 1 || m_rows < 1) return 0;
    if (m_rows < kSendNumberRow) return raise(kErrSubscript, "Subscript out of range");
    return flashRows(objOutWorksheet, true);
}

// Reads the sheet area of the block's own size and position back into the cells, keeping the
// values' types. An error midway leaves the cells already copied in place.
int32_t CRangeSet::GetFlash(const automation::DispatchPtr& objWorkSheet) {
    if (m_columns < 1 || m_rows < 1) return 0;
    SheetCall call;
    const automation::DispatchPtr area = areaOf(objWorkSheet, m_startY, m_startX,
                                                m_startY + m_rows - 1, m_startX + m_columns - 1, call);
    automation::Variant values;
    if (area) {
        call.hr = automation::getProperty(area.get(), "Value", &values, &call.error);
        call.what = "Value";
    }
    if (automation::FAILED(call.hr)) return raise(kErrAutomation, failure(call));
    // One cell comes as a single value, which the copy cannot index.
    const automation::SafeArray* array = values.isArray() ? values.asArray() : nullptr;
    if (array == nullptr || array->dims() != 2) return raise(kErrTypeMismatch, "Type mismatch");
    try {
        for (int32_t r = 0; r < m_rows; ++r)
            for (int32_t c = 0; c < m_columns; ++c) {
                // The array's own lower bounds are added, so the copy does not depend on whether
                // it counts from 0 or 1.
                const automation::Variant* v =
                    array->at(array->lowerBound(0) + r, array->lowerBound(1) + c);
                if (v == nullptr) return raise(kErrSubscript, "Subscript out of range");
                m_cells.setValue(static_cast<size_t>(r) * m_columns + c, *v);
            }
    } catch (const std::bad_alloc&) {
        return raise(kErrOutOfMemory, "Out of memory");
    }
    return 0;
}

// Gives a cell index, -1 for a position that reads as empty, or the cell count for one that is an
// error. For a 3 by 4 block at 1, 1: row 2, column 3 gives 1 * 4 + 2 = 6; row 1, column 5 gives
// -1; row 4, column 1 gives 12, the cell count.
int64_t CRangeSet::element(int32_t row, int32_t column) const {
    const int64_t r = int64_t{row} - m_startY;
    const int64_t c = int64_t{column} - m_startX;
    if (r < 0 || c < 0) return -1;
    // A column right of the block has no cell of this row: it reads as empty, never as a cell of
    // the next row.
    if (c >= m_columns && r < m_rows) return -1;
    const int64_t index = r * m_columns + c;
    return index < static_cast<int64_t>(m_cells.size()) ? index
                                                        : static_cast<int64_t>(m_cells.size());
}

// On an error `text` keeps its former content; a position that element() marks with -1 gives an
// empty text and no error.
int32_t CRangeSet::GetValue(int32_t lY, int32_t lX, std::string& text) {
    const int64_t index = element(lY, lX);
    if (index < 0) {
        text.clear();
        return 0;
    }
    if (index >= static_cast<int64_t>(m_cells.size()))
        return raise(kErrSubscript, "Subscript out of range");
    const size_t cell = static_cast<size_t>(index);
    if (m_cells.isText(cell)) {
        text.assign(m_cells.text(cell));
        return 0;
    }
    // Converted into a local first, so that a failed conversion does not disturb the caller's
    // text.
    std::string out;
    if (automation::FAILED(m_cells.toText(cell, &out))) return raise(kErrTypeMismatch, "Type mismatch");
    text = std::move(out);
    return 0;
}

namespace {

// The automation error number of a failed conversion.
int32_t conversionError(automation::HRESULT hr) {
    return hr == automation::DISP_E_OVERFLOW ? kErrOverflow : kErrTypeMismatch;
}

}  // namespace

// Reads through the text form, with an empty cell counting as 0. `value` is written only on
// success.
int32_t CRangeSet::GetValueINT(int32_t lY, int32_t lX, int16_t& value) {
    std::string text;
    if (int32_t error = GetValue(lY, lX, text)) return error;
    if (text.empty()) {
        value = 0;
        return 0;
    }
    int16_t out = 0;
    if (const automation::HRESULT hr = automation::Variant(text).toI2(&out); automation::FAILED(hr))
        return raise(conversionError(hr), hr == automation::DISP_E_OVERFLOW ? "Overflow" : "Type mismatch");
    value = out;
    return 0;
}

int32_t CRangeSet::GetValueLNG(int32_t lY, int32_t lX, int32_t& value) {
    std::string text;
    if (int32_t error = GetValue(lY, lX, text)) return error;
    if (text.empty()) {
        value = 0;
        return 0;
    }
    int32_t out = 0;
    if (const automation::HRESULT hr = automation::Variant(text).toI4(&out); automation::FAILED(hr))
        return raise(conversionError(hr), hr == automation::DISP_E_OVERFLOW ? "Overflow" : "Type mismatch");
    value = out;
    return 0;
}

int32_t CRangeSet::GetValueIntStr(int32_t lY, int32_t lX, std::string& text) {
    if (int32_t error = GetValue(lY, lX, text)) return error;
    if (text.empty()) text = "0";
    return 0;
}

// Avoids copying a text cell: the view then points into the cell store and holds only until the
// cells change. Other cells are converted into `holder`, which must outlive the view.
int32_t CRangeSet::GetValueIntStr(int32_t lY, int32_t lX, std::string& holder, std::string_view& text) {
    const int64_t index = element(lY, lX);
    if (index >= 0 && index < static_cast<int64_t>(m_cells.size()) && m_cells.isText(static_cast<size_t>(index))) {
        text = m_cells.text(static_cast<size_t>(index));
        if (text.empty()) text = "0";
        return 0;
    }
    if (int32_t error = GetValueIntStr(lY, lX, holder)) return error;
    text = holder;
    return 0;
}

// Unlike GetValue(), this keeps the value's type and answers any position outside the block with
// an empty value instead of an error.
automation::Variant CRangeSet::cell(int32_t row, int32_t column) const {
    const int64_t r = int64_t{row} - m_startY;
    const int64_t c = int64_t{column} - m_startX;
    if (r < 0 || c < 0 || r >= m_rows || c >= m_columns) return automation::Variant();
    return m_cells.value(static_cast<size_t>(r * m_columns + c));
}

}  // namespace actions
