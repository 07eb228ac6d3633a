// The work range (see range_set.h).
#include "actions/common/range_set.h"

#include "actions/common/run_time_error.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <string>

namespace actions {

namespace {

automation::DispatchPtr cellOf(const automation::DispatchPtr& sheet, int32_t row, int32_t column) {
    automation::Variant cell;
    automation::ErrorInfo error;
    const automation::HRESULT hr = automation::callMethod(
        sheet.get(), "Cells", {automation::Variant(row), automation::Variant(column)}, &cell, &error);
    if (automation::FAILED(hr) || !cell.asObject())
        throw RunTimeError(kErrAutomation, error.description.empty() ? "Cells failed" : error.description);
    return cell.asObject();
}

}  // namespace

bool CRangeSet::withinLimits(int32_t rows, int32_t columns) const {
    return (m_limits.maxRows == 0 || rows <= m_limits.maxRows) &&
           (m_limits.maxColumns == 0 || columns <= m_limits.maxColumns);
}

int32_t CRangeSet::SetWorkRange(int32_t lStartY, int32_t lStartX, int32_t lY, int32_t lX) {
    if (lX < 1 || lY < 1 || !withinLimits(lY, lX)) return 0;
    const int64_t count = int64_t{lY} * lX;
    m_startY = lStartY;
    m_startX = lStartX;
    m_rows = lY;
    m_columns = lX;
    m_cells.assign(static_cast<size_t>(count), automation::Variant());
    return 0;
}

int32_t CRangeSet::ReMakeWorkRange(int32_t lY, int32_t lX) {
    if (lX < 1) lX = m_columns;
    if (lY < 1) lY = m_rows;
    if (m_columns >= lX && m_rows >= lY) return 0;
    if (!withinLimits(lY, lX)) return 0;
    if (m_columns < 1 || m_rows < 1) return SetWorkRange(1, 1, lY, lX);
    std::vector<automation::Variant> old = std::move(m_cells);
    const int32_t oldRows = m_rows;
    const int32_t oldColumns = m_columns;
    SetWorkRange(m_startY, m_startX, std::max(lY, oldRows), std::max(lX, oldColumns));
    for (int32_t r = 0; r < oldRows; ++r)
        for (int32_t c = 0; c < oldColumns; ++c)
            m_cells[static_cast<size_t>(r) * m_columns + c] =
                std::move(old[static_cast<size_t>(r) * oldColumns + c]);
    return 0;
}

int32_t CRangeSet::SetValue(int32_t lY, int32_t lX, const automation::Variant& vValue) {
    if (!withinLimits(lY, lX)) return 0;
    std::string text;
    if (automation::FAILED(vValue.toText(&text))) throw RunTimeError(kErrTypeMismatch, "Type mismatch");
    ReMakeWorkRange(lY - m_startY + 1, lX - m_startX + 1);
    const int64_t row = int64_t{lY} - m_startY;
    const int64_t column = int64_t{lX} - m_startX;
    // A cell before the origin has no element; one beyond the block could not be grown to.
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        throw RunTimeError(kErrSubscript, "Subscript out of range");
    m_cells[static_cast<size_t>(row * m_columns + column)] = automation::Variant(std::move(text));
    return 0;
}

int32_t CRangeSet::Flash(const automation::DispatchPtr& objOutWorksheet) const {
    if (m_columns < 1 || m_rows < 1) return 0;
    automation::SafeArray values;
    automation::SafeArray::create(automation::VarType::Variant,
                                  {automation::ArrayBound{1, static_cast<uint32_t>(m_rows)},
                                   automation::ArrayBound{1, static_cast<uint32_t>(m_columns)}},
                                  &values);
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
            *values.at(r + 1, c + 1) = m_cells[static_cast<size_t>(r) * m_columns + c];
    const automation::DispatchPtr first = cellOf(objOutWorksheet, m_startY, m_startX);
    const automation::DispatchPtr last =
        cellOf(objOutWorksheet, m_startY + m_rows - 1, m_startX + m_columns - 1);
    automation::Variant range;
    automation::ErrorInfo error;
    automation::HRESULT hr = automation::callMethod(
        objOutWorksheet.get(), "Range", {automation::Variant(first), automation::Variant(last)},
        &range, &error);
    if (automation::SUCCEEDED(hr) && range.asObject())
        hr = automation::putProperty(range.asObject().get(), "Value",
                                     automation::Variant(std::move(values)), &error);
    else if (automation::SUCCEEDED(hr))
        hr = automation::E_FAIL;
    if (automation::FAILED(hr))
        throw RunTimeError(kErrAutomation,
                           error.description.empty() ? "Range failed" : error.description);
    return 0;
}

const automation::Variant& CRangeSet::cell(int32_t row, int32_t column) const {
    static const automation::Variant kEmpty;
    const int64_t r = int64_t{row} - m_startY;
    const int64_t c = int64_t{column} - m_startX;
    if (r < 0 || c < 0 || r >= m_rows || c >= m_columns) return kEmpty;
    return m_cells[static_cast<size_t>(r * m_columns + c)];
}

}  // namespace actions
