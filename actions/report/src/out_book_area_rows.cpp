// The area rows of the Action Report sheet during a group run: read in blocks, new ones added and
// all written back when the run ends, a block per run of neighbouring rows; the run's output sheets.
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
    // Rows of another sheet (its book went away during the run) went with it; the new sheet's
    // rows were read with it.
    m_readRows.clear();
    m_writtenRows.clear();
    m_newAreaRows = 0;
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
    // An area numbered past the sheet's rows would write its row after the model row or below the
    // blank rows of the failed run, where the next open no longer reads.
    if (m_rowsUnread && outBook.ActionReportSheet()) ReadActionReportSheet();
    m_heldOutSheets.clear();
    m_groupRun = true;
}

void COutBookSheets::AddNewAreaRows(const DispatchPtr& sheet, int32_t rows) {
    // The model row follows the rows there are: a copy of it, then copies of the copies, each
    // inserted at the first new row, until there are as many as were numbered.
    const int32_t top = GetEreaInfoY(book().EreaInfoCount() - rows + 1);
    CExcelApp& excel = book().Excel();
    excel.CopyRow(sheet, top);
    for (int32_t made = 1; made < rows;) {
        const int32_t more = std::min(made, rows - made);
        excel.CopyRows(sheet, top, top + more - 1);
        made += more;
    }
    for (int32_t column : kAreaRowTextColumns)
        xl::put(rangeOf(sheet, top, column, top + rows - 1, column), "NumberFormatLocal",
                Variant(kTextFormatCode));
}

void COutBookSheets::WriteAreaRows(const DispatchPtr& sheet, RowMap::const_iterator from,
                                   RowMap::const_iterator to) {
    for (auto run = from; run != to;) {
        const int32_t top = GetEreaInfoY(run->first);
        std::vector<std::vector<Variant>> block{run->second};
        auto next = std::next(run);
        while (next != to && GetEreaInfoY(next->first) == top + static_cast<int32_t>(block.size())) {
            block.push_back(next->second);
            ++next;
        }
        xl::put(rangeOf(sheet, top, 1, top + static_cast<int32_t>(block.size()) - 1, kAreaRowColumns),
                "Value", rowsBlock(block));
        run = next;
    }
}

void COutBookSheets::EndGroupRun(COutBook& outBook) {
    m_book = &outBook;
    m_heldOutSheets.clear();
    m_groupRun = false;
    RowMap rows;
    rows.swap(m_writtenRows);
    m_readRows.clear();
    const DispatchPtr sheet = m_rowsSheet;
    m_rowsSheet.reset();
    const int32_t newRows = m_newAreaRows;
    m_newAreaRows = 0;
    // Rows of a sheet that is no longer held went with their book.
    if (!sheet || sheet.get() != outBook.ActionReportSheet().get()) return;
    // The new rows first: they go after the rows there are and move nothing. Then every row is
    // written, neighbouring rows in one call.
    try {
        if (newRows > 0) AddNewAreaRows(sheet, newRows);
        WriteAreaRows(sheet, rows.cbegin(), rows.cend());
    } catch (const ReportError&) {
        // Rows that could not be added or written: the count and the areas' numbers must not
        // run ahead of the sheet, so its rows, and the areas' numbers and records with them, are
        // read again, as when the book is opened.
        try {
            ReadActionReportSheet();
        } catch (const ReportError&) {
            // Read before the next run's areas.
            m_rowsUnread = true;
        }
        throw;
    }
}

}  // namespace report
