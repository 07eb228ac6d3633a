// The area rows of the Action Report sheet during a group run: read in blocks, written back when
// the run ends, a block per run of neighbouring rows; the run's output sheets.
#include "report/out_book_sheets.h"

#include "report/action_report_rows.h"
#include "report/excel_calls.h"
#include "report/out_book.h"
#include "sheet_cells.h"

#include <algorithm>

namespace report {

using automation::DispatchPtr;
using automation::Variant;

void COutBookSheets::keepRowsOf(const DispatchPtr& sheet) {
    if (sheet.get() == m_rowsSheet.get()) return;
    m_readRows.clear();
    m_writtenRows.clear();
    m_rowsSheet = sheet;
}

std::vector<Variant> COutBookSheets::ReadEreaInfo(int32_t arsNo) {
    keepRowsOf(heldReportSheet());
    if (auto written = m_writtenRows.find(arsNo); written != m_writtenRows.end())
        return written->second;
    if (auto read = m_readRows.find(arsNo); read != m_readRows.end()) return read->second;
    // This row and the area rows after it, in one call.
    const int32_t last =
        std::max(arsNo, std::min<int32_t>(book().EreaInfoCount(), arsNo + kAreaRowsReadAtOnce - 1));
    const int32_t top = GetEreaInfoY(arsNo);
    const int32_t rows = last - arsNo + 1;
    std::vector<std::vector<Variant>> cells = rowsOf(
        xl::get(rangeOf(m_rowsSheet, top, 1, top + rows - 1, kAreaRowColumns), "Value"), rows,
        kAreaRowColumns);
    for (int32_t i = 0; i < rows; ++i) m_readRows[arsNo + i] = std::move(cells[static_cast<size_t>(i)]);
    return m_readRows[arsNo];
}

void COutBookSheets::WriteEreaInfo(int32_t arsNo, const std::vector<Variant>& values) {
    keepRowsOf(heldReportSheet());
    m_writtenRows[arsNo] = values;
}

void COutBookSheets::BeginGroupRun(COutBook& outBook) {
    m_book = &outBook;
    m_heldOutSheets.clear();
    m_groupRun = true;
}

void COutBookSheets::EndGroupRun(COutBook& outBook) {
    m_book = &outBook;
    m_heldOutSheets.clear();
    m_groupRun = false;
    std::map<int32_t, std::vector<Variant>> rows;
    rows.swap(m_writtenRows);
    m_readRows.clear();
    const DispatchPtr sheet = m_rowsSheet;
    m_rowsSheet.reset();
    // Rows of a sheet that is no longer held went with their book.
    if (rows.empty() || !sheet || sheet.get() != outBook.ActionReportSheet().get()) return;
    for (auto run = rows.begin(); run != rows.end();) {
        const int32_t top = GetEreaInfoY(run->first);
        std::vector<std::vector<Variant>> block{run->second};
        auto next = std::next(run);
        while (next != rows.end() && GetEreaInfoY(next->first) == top + static_cast<int32_t>(block.size())) {
            block.push_back(next->second);
            ++next;
        }
        xl::put(rangeOf(sheet, top, 1, top + static_cast<int32_t>(block.size()) - 1, kAreaRowColumns),
                "Value", rowsBlock(block));
        run = next;
    }
}

}  // namespace report
