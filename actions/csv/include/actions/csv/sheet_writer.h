// The data writer of the workbook output: the intermediate CSV file, line by line, laid into a
// worksheet by one of four write patterns inside the settings' cell range, gathered in a work
// range and written to the sheet in one block. Only the block's number format and the time-stamp
// cell are set on the sheet directly.
#pragma once

#include "actions/common/range_set.h"
#include "actions/csv/csv_action_state.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <string>

namespace actions::csv {

inline constexpr const char* kStampFormat = "yyyy/m/d h:mm";
inline constexpr const char* kBlockFormat = "General";

// How a data kind's file begins: the header lines left out when item names are not used, and
// whether the first field of every line (the item column) is dropped then.
struct KindLayout {
    int headerLines = 0;
    bool dropFirstField = false;
};
// The layout of `kindText` (texts 81 to 88 in the current language; any other text has none).
KindLayout kindLayout(const std::string& kindText);

// Rows and columns of the work range for CsvColumnCount, CsvRowCount and the parsed range, by
// DataWritePattern; 0 and 0 for a pattern other than 1 to 4.
struct BlockSize {
    int32_t rows = 0;
    int32_t columns = 0;
};
BlockSize workRangeSize(const CsvActionState& state);

// Writes TempCsvPath into the last worksheet of the application's active book. StartRow or
// StartColumn advance as records are laid. True when the block reached the sheet. A file that
// cannot be opened logs its path and text 331 at level 32; any other failure logs text 327 with
// the error at level 4 and keeps TempCsvPath (the CSV copy is still made from it).
bool WriteCsvToSheet(CsvActionState& state, const automation::DispatchPtr& application);
// The same into `sheet`, with `stamp` (an automation date) as the time stamp.
bool WriteCsvToWorksheet(CsvActionState& state, const automation::DispatchPtr& sheet, double stamp);

// The pattern writers: one record (LineFields, CsvColumnCount values) into `range`; the first
// record writes the time stamp into the sheet when TimeStampUsed is -1. A failure logs
// " ERR No = " n ", " description at level 4 and drops the rest of the record.
void WriteRowsWrapped(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                      int32_t recordIndex, double stamp);
void WriteOneRow(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                 int32_t recordIndex, double stamp);
void WriteColumnsWrapped(CsvActionState& state, const automation::DispatchPtr& sheet,
                         CRangeSet& range, int32_t recordIndex, double stamp);
void WriteOneColumn(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                    int32_t recordIndex, double stamp);

}  // namespace actions::csv
