// Counting the intermediate CSV file before a workbook is written: its rows and columns, the
// number of values of the chosen data kind, and whether they fit the range of one sheet.
#pragma once

#include "actions/csv/csv_action_state.h"

#include <cstdint>

namespace actions::csv {

inline constexpr int16_t kCountOk = 0;
inline constexpr int16_t kCountFailed = -1;

// Counts TempCsvPath: rows = its lines, columns = the commas of the first line + 1; sizes
// LineFields to indexes 0 to columns. kCountOk, or kCountFailed after logging (an empty file:
// text 327 at level 4; a file that cannot be read: the "ErrNo = " line).
int16_t CountCsvData(CsvActionState& state, int32_t& columns, int32_t& rows);

// DataCount of the counted file (CsvColumnCount, CsvRowCount): R x C with item names used, else by
// the data kind, less its header lines (CsvRowCount keeps the lines less the headers) or, for
// trend and sampling, less the item column; a kind text matching none of 81 to 88 counts R x C.
// Never below 0.
void ComputeDataCount(CsvActionState& state);

// The one-sheet check of the parsed range: each record starts a fresh row (pattern 1) or column
// (pattern 3), so ceil(C / W) x R rows, or ceil(C / H) x R columns, must fit; patterns 2 and 4
// need a row or column per record. Any other pattern is not checked.
bool FitsOneSheet(const CsvActionState& state);

}  // namespace actions::csv
