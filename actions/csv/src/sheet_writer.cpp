// The data writer of the workbook output (see sheet_writer.h).
#include "actions/csv/sheet_writer.h"

#include "actions/csv/csv_texts.h"
#include "run_time_error.h"

#include "actions/common/expand_year.h"

#include "automation/dispatch.h"

#include <algorithm>
#include <ctime>
#include <fstream>

namespace actions::csv {

namespace {

constexpr int kAlarmHeaderLines = 3;
constexpr size_t kMaxErrorLine = 256;

// The automation call `what` failed: its description raised as a run-time error.
[[noreturn]] void raise(const automation::ErrorInfo& error, const char* what) {
    // When the failed call gave no description, the member name stands in, so the log line still
    // says what went wrong.
    throw RunTimeError(kErrAutomation, error.description.empty() ? std::string(what) + " failed"
                                                                 : error.description);
}

automation::DispatchPtr object(const automation::Variant& value, const automation::ErrorInfo& error,
                               const char* what) {
    // A call can succeed and still return something that is not an object; that is raised as an
    // error here, before anyone uses the pointer.
    if (!value.asObject()) raise(error, what);
    return value.asObject();
}

automation::DispatchPtr cell(const automation::DispatchPtr& sheet, int32_t row, int32_t column) {
    automation::Variant result;
    automation::ErrorInfo error;
    if (automation::FAILED(automation::callMethod(
            sheet.get(), "Cells", {automation::Variant(row), automation::Variant(column)}, &result,
            &error)))
        raise(error, "Cells");
    return object(result, error, "Cells");
}

void put(const automation::DispatchPtr& target, const char* member, automation::Variant value) {
    automation::ErrorInfo error;
    if (automation::FAILED(automation::putProperty(target.get(), member, std::move(value), &error)))
        raise(error, member);
}

double nowAsDate() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    return automation::makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
}

// The first record's time stamp, straight into the cell the user gave as start.
void writeStamp(CsvActionState& state, const automation::DispatchPtr& sheet, int32_t recordIndex,
                double stamp) {
    const CsvActionParameter& p = state.Parameter;
    // Only the first record carries the stamp, and only when the option is on. It must run before
    // the pattern writer moves StartRow or StartColumn, since the target cell is worked out from
    // them.
    if (recordIndex != 0 || p.TimeStampUsed != kOptionOn) return;
    const automation::DispatchPtr target =
        cell(sheet, p.StartRow - state.StampRowShift, p.StartColumn - state.StampColumnShift);
    put(target, "NumberFormatLocal", automation::Variant(kStampFormat));
    put(target, "Value", automation::Variant::date(stamp));
}

// Puts field i into the range object, not yet into the sheet. An empty field is passed over, so
// nothing is set for its cell.
void store(CsvActionState& state, CRangeSet& range, int32_t row, int32_t column, int32_t i) {
    const std::string& value = state.LineFields[static_cast<size_t>(i)];
    if (value.empty()) return;
    if (int32_t error = range.SetValue(row, column, automation::Variant(ExpandYear(value))))
        throw RunTimeError(error, range.lastError());
}

// Runs one pattern writer's body; a run-time error drops the rest of the record.
template <class Body>
void layRecord(CsvActionState& state, Body body) {
    // The error stops here after being logged, so the caller goes on with the next line of the
    // file. The writers move their start at the end of the body, so a record dropped part way
    // leaves the start where it was.
    try {
        body();
    } catch (const RunTimeError& error) {
        std::string line = " ERR No = " + std::to_string(error.number) + ", " + error.what();
        if (line.size() > kMaxErrorLine) line.resize(kMaxErrorLine);
        state.log(kLogError, line);
    }
}

int32_t valueCount(const CsvActionState& state) {
    // LineFields is built one longer than the column count, so the column count normally decides;
    // the size is the bound that keeps indexes inside the vector.
    return std::min<int32_t>(state.CsvColumnCount, static_cast<int32_t>(state.LineFields.size()));
}

int32_t ceilDiv(int32_t a, int32_t b) {
    // Rounds up: 10 values in rows of 4 need (10 + 3) / 4 = 3 rows. A width of zero or less gives
    // 0 and avoids the division.
    return b > 0 ? (a + b - 1) / b : 0;
}

// Splits one line into LineFields through the reader of the easy interface. All fields are emptied
// first, and a nonzero result from CSVToStr ends the reading, so the fields a short line lacks
// stay empty. The reader opened here is closed at the end on both paths.
void splitLine(CsvActionState& state, const std::string& line, bool dropFirst) {
    std::fill(state.LineFields.begin(), state.LineFields.end(), std::string());
    const uint32_t reader = state.easy->CSVToStart(line);
    const int32_t count = valueCount(state);
    if (dropFirst) {
        // The first field is read into a spare string to move the reader past it. The rest shift
        // down by one: with a count of 5, values go to fields 0 to 3 and field 4 stays empty.
        std::string spare;
        state.easy->CSVToStr(reader, spare);
        for (int32_t k = 0; k + 1 < count; ++k)
            if (state.easy->CSVToStr(reader, state.LineFields[static_cast<size_t>(k)]) != 0) break;
    } else {
        for (int32_t k = 0; k < count; ++k)
            if (state.easy->CSVToStr(reader, state.LineFields[static_cast<size_t>(k)]) != 0) break;
    }
    state.easy->CSVToEnd(reader);
}

}  // namespace

// Tells how many lines to skip and whether to drop each line's first field. The kind is matched by
// its displayed text, so the text stored in the record must equal the one in the current table; an
// unknown text gets the default layout.
KindLayout kindLayout(const std::string& kindText) {
    const platform::StringTable& texts = csvTexts();
    if (kindText == texts.text(kTextLoggingData)) return {1, false};
    if (kindText == texts.text(kTextTrendData) || kindText == texts.text(kTextSamplingData))
        return {0, true};
    // The loop relies on the ids of the alarm texts being consecutive.
    for (uint32_t id = kTextAlarmHistoryData; id <= kTextAlarmBlock3; ++id)
        if (kindText == texts.text(id)) return {kAlarmHeaderLines, false};
    return {};
}

// Gives the rows and columns the whole file will take, cut to the range the user picked. Both ends
// of that range are inclusive, hence the + 1. It must run before the writers, because they move
// StartRow and StartColumn.
BlockSize workRangeSize(const CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    const int32_t h = p.EndRow - p.StartRow + 1;
    const int32_t w = p.EndColumn - p.StartColumn + 1;
    const int32_t c = state.CsvColumnCount;
    const int32_t r = state.CsvRowCount;
    switch (p.DataWritePattern) {
    case 1: {
        // Records wrap over several rows. For a range of 10 rows by 4 columns, with 10 values in
        // each of 2 records, a record needs 3 rows, so the block is 6 rows by 4 columns.
        const int32_t columns = std::min(w, c);
        return {std::min<int32_t>(h, ceilDiv(c, columns) * r), columns};
    }
    case 2:
        return {std::min(h, r), std::min(w, c)};
    case 3: {
        // The same wrapping turned on its side: the height limits a record's values per column,
        // and each record takes as many whole columns as it needs.
        const int32_t rows = std::min(h, c);
        return {rows, std::min<int32_t>(w, ceilDiv(c, rows) * r)};
    }
    case 4:
        return {std::min(h, c), std::min(w, r)};
    default:
        // An unknown pattern gives an empty size, on which WriteCsvToWorksheet stops.
        return {};
    }
}

// Lays a record from left to right, going on in the next row when the range's width is used up.
// StartRow serves as the cursor between records: 10 values in columns 2 to 5 from row 5 fill rows
// 5 and 6, put two values in row 7, and leave StartRow at 8.
void WriteRowsWrapped(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                      int32_t recordIndex, double stamp) {
    CsvActionParameter& p = state.Parameter;
    layRecord(state, [&] {
        writeStamp(state, sheet, recordIndex, stamp);
        const int32_t count = valueCount(state);
        int32_t i = 0;
        int32_t row = p.StartRow;
        for (; row <= p.EndRow && i < count; ++row)
            for (int32_t column = p.StartColumn; column <= p.EndColumn && i < count; ++column, ++i)
                store(state, range, row, column, i);
        p.StartRow = row;  // past the range when the record did not fit
    });
}

void WriteOneRow(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                 int32_t recordIndex, double stamp) {
    CsvActionParameter& p = state.Parameter;
    layRecord(state, [&] {
        writeStamp(state, sheet, recordIndex, stamp);
        const int32_t count = valueCount(state);
        // Records below the range lay nothing, though the start still moves on; values beyond the
        // last column are left out.
        if (p.StartRow <= p.EndRow)
            for (int32_t column = p.StartColumn, i = 0; column <= p.EndColumn && i < count; ++column, ++i)
                store(state, range, p.StartRow, column, i);
        p.StartRow += 1;
    });
}

// Lays a record from top to bottom, going on in the next column when the height is used up.
// StartColumn is the cursor here: 10 values in rows 1 to 4 from column 2 take columns 2 to 4, so
// the next record starts in column 5.
void WriteColumnsWrapped(CsvActionState& state, const automation::DispatchPtr& sheet,
                         CRangeSet& range, int32_t recordIndex, double stamp) {
    CsvActionParameter& p = state.Parameter;
    layRecord(state, [&] {
        writeStamp(state, sheet, recordIndex, stamp);
        const int32_t count = valueCount(state);
        int32_t i = 0;
        int32_t column = p.StartColumn;
        for (; column <= p.EndColumn && i < count; ++column)
            for (int32_t row = p.StartRow; row <= p.EndRow && i < count; ++row, ++i)
                store(state, range, row, column, i);
        p.StartColumn = column;
    });
}

// Each record takes one column, and values below the last row are left out; StartColumn moves by
// one even when the column is already past the range.
void WriteOneColumn(CsvActionState& state, const automation::DispatchPtr& sheet, CRangeSet& range,
                    int32_t recordIndex, double stamp) {
    CsvActionParameter& p = state.Parameter;
    layRecord(state, [&] {
        writeStamp(state, sheet, recordIndex, stamp);
        const int32_t count = valueCount(state);
        if (p.StartColumn <= p.EndColumn)
            for (int32_t row = p.StartRow, i = 0; row <= p.EndRow && i < count; ++row, ++i)
                store(state, range, row, p.StartColumn, i);
        p.StartColumn += 1;
    });
}

// Reads the fetched file line by line, lets the chosen pattern gather the values in a range
// object, and sends them to the sheet in one go at the end. It moves the record's StartRow or
// StartColumn, so a second call with the same state would not start at the same cell. False means
// that no data was laid or a step failed.
bool WriteCsvToWorksheet(CsvActionState& state, const automation::DispatchPtr& sheet, double stamp) {
    std::ifstream in(state.TempCsvPath, std::ios::binary);
    if (!in) {
        state.log(kLogNotice, state.TempCsvPath + csvTexts().text(kTextNoCardFile));
        return false;
    }
    try {
        CsvActionParameter& p = state.Parameter;
        const auto readLine = [&](std::string& line) {
            if (!std::getline(in, line)) return false;
            // The file is opened in binary, so the CR of a CR LF end is still on the line and
            // would otherwise become part of the last field.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        };
        std::string line;
        bool more = readLine(line);
        const KindLayout layout =
            p.ItemNamesNotUsed == kOptionOn ? kindLayout(p.DataKindText) : KindLayout{};
        // A file shorter than its header ends the skipping early, and the record loop then has
        // nothing to do.
        for (int skipped = 0; skipped < layout.headerLines && more; ++skipped) more = readLine(line);

        const BlockSize size = workRangeSize(state);
        if (size.rows < 1 || size.columns < 1) return false;  // a pattern that lays nothing
        CRangeSet range(kCsvRangeBuild);
        if (int32_t failed = range.SetWorkRange(p.StartRow, p.StartColumn, size.rows, size.columns))
            throw RunTimeError(failed, range.lastError());
        automation::Variant block;
        automation::ErrorInfo error;
        if (automation::FAILED(automation::callMethod(
                sheet.get(), "Range",
                {automation::Variant(cell(sheet, p.StartRow, p.StartColumn)),
                 automation::Variant(cell(sheet, p.StartRow + size.rows - 1,
                                          p.StartColumn + size.columns - 1))},
                &block, &error)))
            raise(error, "Range");
        // The format is set before Flash brings the values, so they arrive in cells that already
        // have it.
        put(object(block, error, "Range"), "numberFormat", automation::Variant(kBlockFormat));

        // Every line starts from empty fields: a short line never repeats the line before.
        state.LineFields.assign(static_cast<size_t>(std::max(state.CsvColumnCount, 0)) + 1, {});
        // An empty line ends the data just as the end of the file does; lines after it are not
        // read.
        for (int32_t record = 0; more && !line.empty(); ++record) {
            splitLine(state, line, layout.dropFirstField);
            switch (p.DataWritePattern) {
            case 1: WriteRowsWrapped(state, sheet, range, record, stamp); break;
            case 2: WriteOneRow(state, sheet, range, record, stamp); break;
            case 3: WriteColumnsWrapped(state, sheet, range, record, stamp); break;
            case 4: WriteOneColumn(state, sheet, range, record, stamp); break;
            default: break;
            }
            more = readLine(line);
        }
        // SetValue was never given the sheet, so the values reach it only here; an error before
        // this point leaves at most the format and the time stamp behind.
        if (int32_t failed = range.Flash(sheet)) throw RunTimeError(failed, range.lastError());
        return true;
    } catch (const RunTimeError& error) {
        state.log(kLogError, csvTexts().text(kTextNoData) + " ERR No = " +
                                 std::to_string(error.number) + ", " + error.what());
        return false;
    }
}

// Writes to the last worksheet of the application's active book: Count is passed on as the index,
// so with 3 sheets item 3 is taken. The time is read once here and used as the stamp.
bool WriteCsvToSheet(CsvActionState& state, const automation::DispatchPtr& application) {
    try {
        automation::Variant sheets, count, sheet;
        automation::ErrorInfo error;
        if (automation::FAILED(automation::getProperty(application.get(), "Worksheets", &sheets, &error)))
            raise(error, "Worksheets");
        const automation::DispatchPtr all = object(sheets, error, "Worksheets");
        if (automation::FAILED(automation::getProperty(all.get(), "Count", &count, &error)))
            raise(error, "Count");
        if (automation::FAILED(automation::callMethod(all.get(), "Item", {count}, &sheet, &error)))
            raise(error, "Item");
        return WriteCsvToWorksheet(state, object(sheet, error, "Item"), nowAsDate());
    } catch (const RunTimeError& error) {
        state.log(kLogError, csvTexts().text(kTextNoData) + " ERR No = " +
                                 std::to_string(error.number) + ", " + error.what());
        return false;
    }
}

}  // namespace actions::csv
