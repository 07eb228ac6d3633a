// Counting the intermediate file (see data_count.h).
#include "actions/csv/data_count.h"

#include "actions/csv/csv_texts.h"
#include "actions/csv/sheet_writer.h"
#include "run_time_error.h"

#include <algorithm>
#include <fstream>

namespace actions::csv {

int16_t CountCsvData(CsvActionState& state, int32_t& columns, int32_t& rows) {
    // Cleared first, so a missing or empty file reports 0 columns and 0 rows.
    columns = 0;
    rows = 0;
    std::ifstream in(state.TempCsvPath, std::ios::binary);
    if (!in) {
        state.log(kLogError, errNoLine(kErrFileNotFound, "File not found"));
        return kCountFailed;
    }
    std::string line;
    if (!std::getline(in, line)) {
        state.log(kLogError, csvTexts().text(kTextNoData));
        return kCountFailed;
    }
    // The first line alone sets the width: "a,b,c" has two commas and gives 3.
    columns = static_cast<int32_t>(std::count(line.begin(), line.end(), ',')) + 1;
    rows = 1;
    while (std::getline(in, line)) {
        // A last line ended by CR LF leaves nothing behind it: no further row.
        if (in.eof() && (line.empty() || line == "\r")) break;
        ++rows;
    }
    if (in.bad()) {
        state.log(kLogError, errNoLine(kErrPathFileAccess, "Path/File access error"));
        return kCountFailed;
    }
    state.LineFields.assign(static_cast<size_t>(columns) + 1, {});
    return kCountOk;
}

// Call once per count: rows refers to the state's own CsvRowCount, and header lines are subtracted
// from it in place. With 10 rows, 4 columns, 2 header lines and a dropped first field, 8 rows
// remain and the count is 3 * 8 = 24; with item names used it is 40.
void ComputeDataCount(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    int32_t& rows = state.CsvRowCount;
    const int32_t columns = state.CsvColumnCount;
    if (p.ItemNamesUsed == kOptionOn) {
        state.DataCount = rows * columns;
        return;
    }
    const KindLayout layout = kindLayout(p.DataKindText);
    rows = std::max(0, rows - layout.headerLines);
    state.DataCount = layout.dropFirstField ? (columns - 1) * rows : rows * columns;
}

// Patterns 1 and 3 wrap a record that exceeds the range. For pattern 1, 10 columns in a range 4
// wide take 3 rows each, so 5 records need 15 rows. Patterns 2 and 4 compare just the record count
// with the height or width.
bool FitsOneSheet(const CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    const int64_t h = int64_t{p.EndRow} - p.StartRow + 1;
    const int64_t w = int64_t{p.EndColumn} - p.StartColumn + 1;
    const int64_t c = state.CsvColumnCount;
    const int64_t r = state.CsvRowCount;
    const auto ceilDiv = [](int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : INT64_MAX / 2; };
    switch (p.DataWritePattern) {
    case 1: return w > 0 && ceilDiv(c, w) * r <= h;
    case 2: return h >= r;
    case 3: return h > 0 && ceilDiv(c, h) * r <= w;
    case 4: return w >= r;
    default: return true;
    }
}

}  // namespace actions::csv
