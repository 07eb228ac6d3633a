// CSelector: set-up from the control, the run of one area, the placement of records and values,
// the writers of kinds 0 to 3 and 12 and the area row.
#include "report/selector.h"

#include "report/action_report_rows.h"
#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/node_reader.h"
#include "report/range_set.h"
#include "report/routines.h"
#include "sheet_cells.h"

#include "automation/safe_array.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace report {

using automation::FAILED;

using automation::DispatchPtr;
using automation::SafeArray;
using automation::Variant;
using automation::VarType;

namespace {

// Runs one area of a report: it takes the settings from the area's control, gets a value and
// places it as a record on the output sheet. Init must come before GoErea, which settles the
// sheet, lets runWriter choose a writer and then records the outcome in the area row. The writers
// for devices, times, names and parameters pass their values to WriteValues, where GetRecordStart
// finds the place. m_lARSLast counts the records placed, and m_lARSNo names the area row, with 0
// for none yet. The sheet travels by reference, because a full area moves the work to a new copy.
constexpr const char* kTextFormat = "@";

int32_t readInteger(const DispatchPtr& control, const char* name) {
    int32_t value = 0;
    if (FAILED(xl::get(control, name).toI4(&value)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return value;
}

int16_t readShort(const DispatchPtr& control, const char* name) {
    int16_t value = 0;
    if (FAILED(xl::get(control, name).toI2(&value)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return value;
}

std::string readText(const DispatchPtr& control, const char* name) {
    std::string value;
    if (FAILED(xl::get(control, name).toText(&value)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return value;
}

Variant dateOf(const platform::SYSTEMTIME& t) {
    return Variant::date(automation::makeDate(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                              t.wSecond));
}

Variant presentTime() {
    platform::SYSTEMTIME now{};
    platform::GetLocalTime(&now);
    return dateOf(now);
}

// A value as a whole number the way the sheet holds it; empty or unreadable counts as 0.
int32_t wholeNumber(const Variant& value) {
    double number = 0;
    if (FAILED(value.toDouble(&number))) return 0;
    return static_cast<int32_t>(number);
}

std::string textOf(const Variant& value) {
    std::string text;
    if (value.deref().isEmpty() || FAILED(value.toText(&text))) return {};
    return text;
}

}  // namespace

// An array of `values` laid out in one row, or in one column.
Variant block(const std::vector<Variant>& values, bool column) {
    // The bounds start at 1, as in Excel's own arrays. Three values give 1 row by 3 columns, or 3
    // by 1 for a column, and Excel needs that shape: a flat array put into a column range would
    // repeat its first value.
    const auto n = static_cast<uint32_t>(values.size());
    SafeArray array;
    const automation::ArrayBound one{1, 1}, all{1, n};
    const automation::ArrayBound bounds[2] = {column ? all : one, column ? one : all};
    if (FAILED(SafeArray::create(VarType::Variant, bounds, &array))) throw ReportError(kErrInvalidCall, "The values cannot be held");
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t k = static_cast<int32_t>(i) + 1;
        *(column ? array.at(k, 1) : array.at(1, k)) = values[i];
    }
    return Variant(std::move(array));
}

Variant rowsBlock(const std::vector<std::vector<Variant>>& rows) {
    const auto n = static_cast<uint32_t>(rows.size());
    // The first row sets the width. With rows of 3, 2 and 4 values the block is 3 by 3: the short
    // row leaves its last cell as created, and the long row loses its fourth value.
    const auto columns = static_cast<uint32_t>(rows.empty() ? 0 : rows.front().size());
    SafeArray array;
    const automation::ArrayBound bounds[2] = {{1, n}, {1, columns}};
    if (FAILED(SafeArray::create(VarType::Variant, bounds, &array))) throw ReportError(kErrInvalidCall, "The values cannot be held");
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < columns && c < rows[r].size(); ++c)
            *array.at(static_cast<int32_t>(r) + 1, static_cast<int32_t>(c) + 1) = rows[r][c];
    return Variant(std::move(array));
}

std::vector<std::vector<Variant>> rowsOf(const Variant& value, int32_t rows, int32_t columns) {
    // The result has the asked size whatever came in, so callers may index it without a test.
    // Places the array does not reach keep a default Variant, and so does the whole result if the
    // value is no two-dimensional array.
    std::vector<std::vector<Variant>> out(static_cast<size_t>(rows),
                                          std::vector<Variant>(static_cast<size_t>(columns)));
    const SafeArray* array = value.deref().asArray();
    if (array == nullptr || array->dims() != 2) return out;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            if (const Variant* v = array->at(array->lowerBound(0) + r, array->lowerBound(1) + c))
                out[static_cast<size_t>(r)][static_cast<size_t>(c)] = *v;
    return out;
}

DispatchPtr cellOf(const DispatchPtr& sheet, int32_t row, int32_t column) {
    return xl::getObject(sheet, "Cells", {Variant(row), Variant(column)});
}

std::string cellAddress(int32_t row, int32_t column) {
    std::string letters;
    // Column letters have no zero digit, hence the n - 1. Column 28 gives "B" from 27 % 26 = 1,
    // then n = 27 / 26 = 1 puts "A" in front, so row 5 reads "AB5"; column 26 gives "Z" and stops.
    for (int32_t n = column; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row);
}

DispatchPtr rangeOf(const DispatchPtr& sheet, int32_t top, int32_t left, int32_t bottom,
                    int32_t right) {
    // One call by address: every call is a round trip to the office.
    return xl::getObject(sheet, "Range",
                         {Variant(cellAddress(top, left) + ":" + cellAddress(bottom, right))});
}

CSelector::CSelector(const AreaServices& services) : m_services(services) {}

CSelector::~CSelector() = default;

IAreaBook& CSelector::book() const { return *requireObject(m_services.book); }

void CSelector::Init(const DispatchPtr& oleFormat, const std::string& templateSheet, int32_t left,
                     int32_t top, int32_t right, int32_t bottom) {
    m_lARSLast = 0;
    m_strTemplateSheet = templateSheet;
    // The control reads its carrier's text once for all the reads below.
    const DispatchPtr control = xl::getObject(xl::getObject(oleFormat, "Object"), "Object");
    m_bCellClear = readInteger(control, "CellClear") != 0;
    m_lRawSpace = readInteger(control, "RawSpace");
    m_lColumnSpace = readInteger(control, "ColumnSpace");
    m_lFileNumberApoint = readInteger(control, "FileNumberApoint");
    m_bEndTimeStamp = readInteger(control, "EndTimeStamp") != 0;
    m_bHeaderTimeStamp = readInteger(control, "HeaderTimeStamp") != 0;
    m_lDeviceNumber = readInteger(control, "DeviceNumber");
    m_iDeviceType = readShort(control, "DeviceType");
    m_strDeviceName = readText(control, "DeviceName");
    m_strNodeName = readText(control, "NodeName");
    m_lWriteDataType = readInteger(control, "WriteDataType");
    // This has to follow the read of CellClear, which would otherwise overwrite it: for the CSV
    // kinds the cells are cleared whatever the control says.
    if (m_lWriteDataType >= kWriteCsvFirst && m_lWriteDataType <= kWriteCsvLast)
        m_bCellClear = true;
    m_lLeft = left;
    m_lTop = top;
    m_lRight = right;
    m_lBottom = bottom;
    m_lWritePattern = readInteger(control, "WritePattern");
    m_lWriteMethod = readInteger(control, "WriteMethod");
    m_lGroupInOrder = readInteger(control, "GroupInOrder");
    m_strGroupName = readText(control, "GroupName");
    m_iJpegNumber = readShort(control, "JpegNumber");
    m_lFileNumber = readInteger(control, "FileNumber");
    m_bItemNameUse = readInteger(control, "ItemNameUse") != 0;
}

std::string CSelector::NodeName() const {
    return m_strNodeName.empty() ? book().WriteActionNodeName() : m_strNodeName;
}

// ClearContents removes values and formulas but leaves the cell formats, so the template's look
// survives.
void CSelector::ClearCell(const DispatchPtr& outSheet) {
    xl::call(rangeOf(outSheet, m_lTop, m_lLeft, m_lBottom, m_lRight), "ClearContents");
}

void CSelector::RefrashEreaInfo(const DispatchPtr& outSheet) {
    // The count restarts even when the cells are kept, so the next record goes to the first place
    // of the area.
    m_lARSLast = 0;
    if (m_bCellClear) ClearCell(outSheet);
}

void CSelector::GoErea(const std::string& parameter) {
    DispatchPtr sheet = book().GetActiveOutSheet(m_strTemplateSheet);
    const std::string sheetName = book().OutSheetName(sheet);
    // The area row is read once: its column 4 says whether the area writes into the same sheet
    // as before, its column 3 counts the updates.
    std::optional<int32_t> updates;
    if (m_lARSNo != 0) {
        const std::vector<Variant> row = readAreaRow();
        updates = wholeNumber(row[2]);
        if (textOf(row[3]) != sheetName) RefrashEreaInfo(sheet);
    } else {
        RefrashEreaInfo(sheet);
    }

    // Keeping the first sheet lets the pointer test below tell whether a writer went on to a new
    // copy; the name is asked for again in that case alone.
    const DispatchPtr before = sheet;
    std::optional<ReportError> writerError;
    try {
        runWriter(sheet, parameter);
    } catch (const ReportError& e) {
        writerError = e;
    }
    // The row is written also after a failed write: it records what reached the sheet.
    std::optional<ReportError> rowError;
    try {
        UpdateAreaRow(sheet.get() == before.get() ? sheetName : book().OutSheetName(sheet), updates);
    } catch (const ReportError& e) {
        rowError = e;
    }
    // When both steps failed, the writer's error is the one that leaves, and the row's error is
    // dropped. Just ReportError is held back: another exception from the writer would skip the row
    // update.
    if (writerError) throw *writerError;
    if (rowError) throw *rowError;
}

std::vector<Variant> CSelector::readAreaRow() { return book().ReadEreaInfo(m_lARSNo); }

void CSelector::runWriter(DispatchPtr& sheet, const std::string& parameter) {
    switch (m_lWriteDataType) {
    case kWriteDevice: GoEreaDevice(sheet); return;
    case kWritePcTime: GoEreaPCTime(sheet); return;
    case kWriteNodeTime: GoEreaKXTime(sheet); return;
    case kWriteNodeName: GoEreaNodeName(sheet); return;
    case kWritePicture: GoEreaJPEG(sheet); return;
    case kWriteParameter: GoEreaString(sheet, parameter); return;
    default:
        if (m_lWriteDataType >= kWriteCsvFirst && m_lWriteDataType <= kWriteCsvLast) {
            GoEreaCSV(sheet);
            return;
        }
        throw ReportError(kDataTypeNotSupported, "Designated data type is not supported.");
    }
}

// ---- Writers of kinds 0 to 3 and 12 --------------------------------------------------------------

void CSelector::GoEreaDevice(DispatchPtr& sheet) {
    std::string node = NodeName();
    const Variant values = requireObject(m_services.reader)
        ->ReadDevice(node, m_strDeviceName, static_cast<uint16_t>(m_lDeviceNumber),
                     static_cast<uint16_t>(m_iDeviceType));
    // Excel would read a hexadecimal text such as 0012 as the number 12, and 1E10 as a power of
    // ten; the text format keeps the digits as they are.
    const bool hex = m_iDeviceType == kKindHex16 || m_iDeviceType == kKindHex32;
    WriteValues(sheet, values, true, hex ? kTextFormat : "");
}

void CSelector::GoEreaPCTime(DispatchPtr& sheet) {
    // Stamps are switched off because they come from the same GetCommandTime and would repeat the
    // value.
    WriteValues(sheet, dateOf(GetCommandTime()), false, "");
}

void CSelector::GoEreaKXTime(DispatchPtr& sheet) {
    std::string node = NodeName();
    const Variant clock = requireObject(m_services.reader)->ReadKXTime(node);
    WriteValues(sheet, clock, true, "");
}

void CSelector::GoEreaNodeName(DispatchPtr& sheet) {
    WriteValues(sheet, Variant(NodeName()), true, "");
}

void CSelector::GoEreaString(DispatchPtr& sheet, const std::string& parameter) {
    WriteValues(sheet, Variant(parameter), true, "");
}

// ---- Placement ---------------------------------------------------------------------------------

void CSelector::NextCell(int32_t& x, int32_t& y) const {
    if (m_lWritePattern == kPatternToRight) x += m_lColumnSpace + 1;
    else if (m_lWritePattern == kPatternToBottom) y += m_lRawSpace + 1;
}

bool CSelector::CanWriteBlock() const {
    // The gap that matters is the one along the record. A row of values with m_lRawSpace 2 is
    // still one unbroken range, because that space lies between records.
    if (m_lWritePattern == kPatternToRight) return m_lColumnSpace == 0;
    if (m_lWritePattern == kPatternToBottom) return m_lRawSpace == 0;
    return true;
}

void CSelector::GetRecordStart(DispatchPtr& sheet, int32_t& x, int32_t& y) {
    // Records advance across the direction of their values: values running right stack downwards.
    // With m_lTop 5, m_lRawSpace 1 and 3 records placed, the row is 5 + 2 * 3 = 11, and an
    // m_lBottom of 10 makes the area full. The 64-bit sums keep large spacings from overflowing
    // before the comparison.
    int64_t column = m_lLeft, row = m_lTop;
    if (m_lWritePattern == kPatternToRight)
        row += (int64_t{m_lRawSpace} + 1) * m_lARSLast;
    else if (m_lWritePattern == kPatternToBottom)
        column += (int64_t{m_lColumnSpace} + 1) * m_lARSLast;
    else
        throw ReportError(kDataTypeNotSupported, "Designated data type is not supported.");
    if (row <= m_lBottom && column <= m_lRight) {
        x = static_cast<int32_t>(column);
        y = static_cast<int32_t>(row);
        return;
    }
    // The area is full: a new copy of the template sheet, where every area of it starts afresh.
    sheet = book().Cmd_CopySheet(m_strTemplateSheet);
    m_lARSLast = 0;
    x = m_lLeft;
    y = m_lTop;
}

void CSelector::logCut() const { WriteInfoLog(ReportText(kAreaCutMessage)); }

void CSelector::WriteValues(DispatchPtr& sheet, const Variant& values, bool stampsAllowed,
                            const std::string& numberFormat) {
    // Overwriting puts the count back to 0, so GetRecordStart gives the first place; appending
    // lets the count carry on from the record before.
    if (m_lWriteMethod == kMethodOverwrite)
        m_lARSLast = 0;
    else if (m_lWriteMethod != kMethodAppend)
        throw ReportError(kDataTypeNotSupported, "Designated data type is not supported.");
    int32_t x = 0, y = 0;
    GetRecordStart(sheet, x, y);
    // Counted before the puts, so a record that is cut or fails part-way still uses up its place,
    // and GoErea stores that count in the area row.
    ++m_lARSLast;

    // The record's cells in write order: header stamp, values, end stamp.
    std::vector<Variant> cells;
    const Variant stamp = dateOf(GetCommandTime());
    if (stampsAllowed && m_bHeaderTimeStamp) cells.push_back(stamp);
    // firstValue and endValue mark off the values from the stamps. With both stamps and three
    // values, cells has 5 entries, firstValue is 1 and endValue is 4.
    const size_t firstValue = cells.size();
    const Variant& v = values.deref();
    if (v.isArray()) {
        const SafeArray* array = v.asArray();
        for (int32_t i = array->lowerBound(0); i <= array->upperBound(0); ++i)
            cells.push_back(*array->at(i));
    } else {
        cells.push_back(v);
    }
    const size_t endValue = cells.size();
    if (stampsAllowed && m_bEndTimeStamp) cells.push_back(stamp);

    if (CanWriteBlock()) {
        // One range: the record clipped to the area, the surplus dropped before the call.
        const bool down = m_lWritePattern == kPatternToBottom;
        // Counts the cells from the start to the area's edge, both included: x = 2 and m_lRight =
        // 4 leave room for 3, so 5 cells are cut to n = 3.
        const int64_t room = down ? int64_t{m_lBottom} - y + 1 : int64_t{m_lRight} - x + 1;
        const size_t n = static_cast<size_t>(std::min<int64_t>(room, int64_t(cells.size())));
        if (n == 0) {
            logCut();
            return;
        }
        const std::vector<Variant> written(cells.begin(), cells.begin() + static_cast<long>(n));
        auto cellAt = [&](size_t i) {
            return down ? std::pair{y + static_cast<int32_t>(i), x}
                        : std::pair{y, x + static_cast<int32_t>(i)};
        };
        // The format goes to the values and leaves the stamps alone. With a header stamp, three
        // values and n = 3, it covers cells 1 and 2. It must precede the put of the values, since
        // a format set later does not bring back digits Excel has already dropped.
        const size_t valuesEnd = std::min(endValue, n);
        if (!numberFormat.empty() && firstValue < valuesEnd) {
            const auto [r1, c1] = cellAt(firstValue);
            const auto [r2, c2] = cellAt(valuesEnd - 1);
            xl::put(rangeOf(sheet, r1, c1, r2, c2), "NumberFormatLocal", Variant(numberFormat));
        }
        const auto [r2, c2] = cellAt(n - 1);
        xl::put(rangeOf(sheet, y, x, r2, c2), "Value", block(written, down));
        if (cells.size() > n) logCut();
        return;
    }
    // Gaps between the values: a block over the record would rewrite the gap cells, which may
    // hold the template's own texts and formulas, so each cell is written alone.
    for (size_t i = 0; i < cells.size(); ++i) {
        // The test stands before the write, so nothing lands outside the area. With m_lRight 8 and
        // steps of 3 from column 3, columns 3 and 6 are written and 9 is cut.
        if (y > m_lBottom || x > m_lRight) {
            logCut();
            return;
        }
        const DispatchPtr cell = cellOf(sheet, y, x);
        if (!numberFormat.empty() && i >= firstValue && i < endValue)
            xl::put(cell, "NumberFormatLocal", Variant(numberFormat));
        xl::put(cell, "Value", cells[i]);
        NextCell(x, y);
    }
}

void CSelector::UpdateAreaRow(const std::string& sheetName, std::optional<int32_t> updates) {
    bool made = false;
    if (m_lARSNo == 0) {
        // The new number is kept in the member, so the next GoErea finds this row instead of
        // adding another. The count starts at 0 and is written as 1.
        m_lARSNo = book().InsertEreaInfo();
        made = true;
        updates = 0;
    }
    if (!updates) updates = wholeNumber(readAreaRow()[2]);
    // The text columns keep their format once the row has it.
    if (made) book().FormatNewAreaRow(m_lARSNo);
    // The order is that of the columns: GoErea reads the count back from index 2 and the sheet
    // name from index 3. The last column takes the present clock and not the command time, so it
    // tells when the row was updated.
    const std::vector<Variant> values = {
        Variant(m_lARSNo),       Variant(m_strTemplateSheet), Variant(*updates + 1),
        Variant(sheetName),      Variant(m_lGroupInOrder),    Variant(m_strGroupName),
        Variant(m_lARSLast),     presentTime()};
    book().WriteEreaInfo(m_lARSNo, values);
}

// ---- The area rows one at a time (a book that holds them back overrides these) --------------

std::string IAreaBook::OutSheetName(const DispatchPtr& sheet) { return textOf(xl::get(sheet, "Name")); }

void IAreaBook::FormatNewAreaRow(int32_t arsNo) {
    // The text format has to be there before the values. A sheet name such as "001" held as the
    // number 1 would no longer equal the name GoErea compares it with, and the area would start
    // over.
    const int32_t y = GetEreaInfoY(arsNo);
    const DispatchPtr sheet = ActionReportSheet();
    for (int32_t column : kAreaRowTextColumns)
        xl::put(rangeOf(sheet, y, column, y, column), "NumberFormatLocal", Variant(kTextFormatCode));
}

std::vector<Variant> IAreaBook::ReadEreaInfo(int32_t arsNo) {
    const int32_t y = GetEreaInfoY(arsNo);
    return rowsOf(xl::get(rangeOf(ActionReportSheet(), y, 1, y, kAreaRowColumns), "Value"), 1,
                  kAreaRowColumns)
        .front();
}

void IAreaBook::WriteEreaInfo(int32_t arsNo, const std::vector<Variant>& values) {
    const int32_t y = GetEreaInfoY(arsNo);
    // values should have kAreaRowColumns entries in column order: Excel fills the cells beyond a
    // shorter block with #N/A and drops what is too much.
    xl::put(rangeOf(ActionReportSheet(), y, 1, y, kAreaRowColumns), "Value", block(values, false));
}

}  // namespace report
