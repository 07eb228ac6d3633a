// The workbook output (see workbook_output.h).
#include "actions/csv/workbook_output.h"

#include "actions/csv/cell_range.h"
#include "csv_copy.h"
#include "actions/csv/csv_texts.h"
#include "actions/csv/data_count.h"
#include "actions/csv/output_path.h"

#include "actions/common/action_helpers.h"

#include <filesystem>
#include <fstream>

namespace actions::csv {

namespace fs = std::filesystem;

namespace {

// Carries one output from the parsed cell range to the finished files. OutputWorkbook resets the
// per-output fields, counts the data and lets one of the two flows write the book; FinishCsvCopy
// then drops the temporary CSV or turns it into the lasting copy. Data too large for one sheet go
// through MoveCsvOnOverflow instead. The functions share their results through CsvActionState, so
// the order of the calls matters.
bool plainFile(const std::string& path) {
    const int16_t attributes = GetFileAttrib(path);
    return attributes == 0 || attributes == kAttribWritableFile;
}

}  // namespace

void MoveCsvOnOverflow(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    std::string csv = OutputPath(state, ".xls");
    // Swaps the last four characters, so "/out/day.xls" becomes "/out/day.csv".
    csv.replace(csv.size() - 4, 4, ".csv");
    std::error_code ignored;
    if (p.CsvForm != kCheckOn) {
        fs::remove(state.TempCsvPath, ignored);
    } else if (p.NewBook == kOptionOn) {
        replaceWith(state.TempCsvPath, csv);
    } else if (p.AppendBook == kOptionOn) {
        // With no file there yet, the temporary one simply becomes it; otherwise its rows are
        // added to the existing file.
        if (!fs::exists(csv, ignored)) fs::rename(state.TempCsvPath, csv, ignored);
        else appendAndDelete(state.TempCsvPath, csv);
    }
}

void FinishCsvCopy(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    std::error_code ignored;
    if (state.TempCsvPath.empty() || !fs::exists(state.TempCsvPath, ignored)) return;
    if (p.CsvForm != kCheckOn) {
        fs::remove(state.TempCsvPath, ignored);
        return;
    }
    const std::string target = OutputPath(state, ".csv");
    // Attributes of 0 or kAttribWritableFile let the target be written directly; any other value
    // leads to the two branches below.
    if (plainFile(target)) {
        if (p.AppendBook == kOptionOn) appendAndDelete(state.TempCsvPath, target);
        else replaceWith(state.TempCsvPath, target);
    } else if (state.TempBookUsed == 0) {
        fs::rename(state.TempCsvPath, target, ignored);
    } else {
        // The copy is named after the held book. Folder and name are joined as they stand, with no
        // separator added here.
        const std::string copy = saveFolderOf(state) + state.HeldBookName + ".csv";
        if (p.NewBook == kOptionOn) replaceWith(state.TempCsvPath, copy);
        else if (!fs::exists(copy, ignored)) fs::rename(state.TempCsvPath, copy, ignored);
        else appendAndDelete(state.TempCsvPath, copy);
        state.TempBookUsed = 0;
    }
}

void OutputWorkbook(CsvActionState& state, WorkbookFlows& flows) {
    CsvActionParameter& p = state.Parameter;
    // Nothing of an earlier output decides this one.
    state.DataCount = 0;
    state.TempBookUsed = 0;
    state.OpenBookSkipped = 0;
    state.HeldBookName.clear();
    // Cleared before parsing, so that numbers of an earlier range cannot linger.
    p.StartRow = p.StartColumn = p.EndRow = p.EndColumn = 0;
    ParseStartCell(state);
    ParseEndCell(state);
    // A failed count skips both flows without a log line here, yet the CSV copy is still settled
    // below.
    if (CountCsvData(state, state.CsvColumnCount, state.CsvRowCount) == kCountOk) {
        ComputeDataCount(state);
        if (state.DataCount == 0) {
            state.log(kLogNotice, csvTexts().text(kTextNoData));
        } else if (!FitsOneSheet(state)) {
            state.log(kLogError, csvTexts().text(kTextMoreThanOneSheet));
            MoveCsvOnOverflow(state);
        } else if (p.NewBook == kOptionOn) {
            flows.WriteNewBook(state);
        } else {
            flows.AppendToBook(state);
        }
    }
    // Runs on every path. After an overflow that moved the file away, the existence check makes it
    // return early.
    FinishCsvCopy(state);
}

}  // namespace actions::csv
