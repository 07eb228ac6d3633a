// The work block of CSV areas.
#include "report/range_set.h"

#include "report/excel_calls.h"
#include "report/report_error.h"
#include "sheet_cells.h"

#include "automation/safe_array.h"

namespace report {

using automation::FAILED;

using automation::SafeArray;
using automation::Variant;
using automation::VarType;

// A block column of 0 means that no block is open, which works because sheet columns count from 1.
// Values not yet written by Flash are dropped.
void CRangeSet::Init(int32_t right, int32_t bottom, int32_t writePattern) {
    m_lRight = right;
    m_lBottom = bottom;
    m_lWritePattern = writePattern;
    m_lBlockX = m_lBlockY = m_lLastX = m_lLastY = 0;
}

void CRangeSet::open(int32_t x, int32_t y) {
    m_lBlockX = x;
    m_lBlockY = y;
    m_lLastX = m_lLastY = 0;
    // Width and height are the largest offsets, not counts: with right 5 and x 2 the width is 3,
    // for the 4 columns 2 to 5. This is why 1 is added wherever cells are counted.
    m_lWidth = std::max(0, m_lRight - x);
    m_lHeight = std::max(0, m_lBottom - y);
    // Pattern 0 limits the rows of a block and pattern 1 its columns, to kRangeSetRecords in
    // either case.
    if (m_lWritePattern == 0 && m_lHeight > kRangeSetRecords - 1) m_lHeight = kRangeSetRecords - 1;
    if (m_lWritePattern == 1 && m_lWidth > kRangeSetRecords - 1) m_lWidth = kRangeSetRecords - 1;
    const size_t cells = static_cast<size_t>(m_lWidth + 1) * static_cast<size_t>(m_lHeight + 1);
    m_cells.assign(cells, std::string());
    m_set.assign(cells, false);
}

void CRangeSet::SetValue(const automation::DispatchPtr& sheet, int32_t x, int32_t y,
                         const std::string& value) {
    // A cell outside the open block makes the first pass write that block out; the second pass
    // then opens a new one starting at this cell.
    for (int pass = 0; pass < 2; ++pass) {
        if (m_lBlockX == 0) open(x, y);
        const int32_t dx = x - m_lBlockX, dy = y - m_lBlockY;
        if (dx >= 0 && dy >= 0 && dx <= m_lWidth && dy <= m_lHeight) {
            m_lLastX = std::max(m_lLastX, x);
            m_lLastY = std::max(m_lLastY, y);
            const size_t at = static_cast<size_t>(dy) * (m_lWidth + 1) + dx;
            m_cells[at] = value;
            // The mark tells a cell set to empty text from one that was not set, which Flash
            // leaves as an empty Variant.
            m_set[at] = true;
            return;
        }
        Flash(sheet);
    }
    throw ReportError(kErrInvalidCall, "The cell lies outside the area");
}

void CRangeSet::Flash(const automation::DispatchPtr& sheet) {
    if (m_lBlockX == 0 || m_lLastX == 0) {
        m_lBlockX = m_lBlockY = m_lLastX = m_lLastY = 0;
        return;
    }
    // Only the part up to the last cells set is sent: a block from row 3 with its last value in
    // row 7 has 5 rows.
    const int32_t rows = m_lLastY - m_lBlockY + 1, columns = m_lLastX - m_lBlockX + 1;
    SafeArray block;
    if (FAILED(SafeArray::create(VarType::Variant,
                                 {{1, static_cast<uint32_t>(rows)},
                                  {1, static_cast<uint32_t>(columns)}},
                                 &block)))
        throw ReportError(kErrInvalidCall, "The block cannot be held");
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // The stored rows keep the full block width, so the step is m_lWidth + 1 even when
            // fewer columns are sent.
            const size_t at = static_cast<size_t>(r) * (m_lWidth + 1) + c;
            if (m_set[at]) *block.at(r + 1, c + 1) = Variant(m_cells[at]);
        }
    }
    const int32_t blockX = m_lBlockX, blockY = m_lBlockY, lastX = m_lLastX, lastY = m_lLastY;
    // The block is closed before the write, so after a failed write the next SetValue starts a new
    // block and does not send the old one again.
    m_lBlockX = m_lBlockY = m_lLastX = m_lLastY = 0;
    xl::put(rangeOf(sheet, blockY, blockX, lastY, lastX), "Value", Variant(std::move(block)));
}

}  // namespace report
