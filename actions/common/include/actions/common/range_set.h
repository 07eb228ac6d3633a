// The work range `CRangeSet`: a rectangle of cell values kept in memory and written into a
// worksheet or a CSV file in one step, since every call into the spreadsheet program costs far
// more than a block of values. Positions are worksheet positions (row, then column, both from 1).
// One class serves three builds (the filing upload, the filing download and the CSV output
// action), chosen by a `RangeSetBuild`.
//
// Members the original raises from give the raised automation error number (6 overflow, 9
// subscript out of range, 13 type mismatch, 438 no such member, 440 a spreadsheet failure) as
// their result instead, with its description in lastError(): the caller's handler takes it from
// there. No member throws.
#pragma once

#include "actions/common/range_cells.h"
#include "actions/common/tol_easy.h"

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include "platform/string_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace actions {

// What a build of the class does differently.
struct RangeSetBuild {
    // Largest block the build accepts (0: no limit): beyond it sizes and cells change nothing.
    int32_t maxRows = 0;
    int32_t maxColumns = 0;
    bool hasFlashDataExcel = true;  // without it FlashDataExcel gives 438
    bool csvWriteLines = true;      // FlashCSV logs its "CSV Write :" lines
    bool csvReadStopsAtEnd = false; // GetFlashCSV ends with 0 when the file ends before the rows
};
inline constexpr RangeSetBuild kUploadRangeBuild{};
inline constexpr RangeSetBuild kDownloadRangeBuild{0, 0, false, false, true};
// The CSV output action's build: a sheet of 65536 rows by 256 columns.
inline constexpr RangeSetBuild kCsvRangeBuild{65536, 256, false, false, false};

// Message ids of the CSV members (every module's table holds them).
inline constexpr uint32_t kTextWriteDataError = 150;
inline constexpr uint32_t kTextReadDataError = 151;
inline constexpr uint32_t kTextCantOpenFile = 152;

// Where the CSV members log: TolEasy's log with the module's tag, texts from its table.
struct RangeSetLog {
    TolEasyApi* easy = nullptr;  // also the packed-string functions of the CSV lines
    std::string tag;
    const platform::StringTable* texts = nullptr;

    void line(uint8_t level, const std::string& text) const;
    std::string text(uint32_t id) const;
};

class CRangeSet {
public:
    explicit CRangeSet(RangeSetBuild build = kUploadRangeBuild) : m_build(build) {}

    // Origin at row `lStartY`, column `lStartX`, `lY` rows by `lX` columns of empty cells (former
    // values dropped). Below 1 row or column, or beyond the build's limits: nothing changes.
    // 0, or 6 when rows x columns overflow (nothing changes).
    int32_t SetWorkRange(int32_t lStartY, int32_t lStartX, int32_t lY, int32_t lX);
    // Grows the block to at least `lY` rows and `lX` columns (a value below 1 keeps that size);
    // values keep their cells; a block without cells becomes one of origin (1, 1). Never
    // shrinks. Beyond the build's limits: nothing changes. 0 or 6.
    int32_t ReMakeWorkRange(int32_t lY, int32_t lX);
    // Stores the text of `vValue` at row `lY`, column `lX`, growing the block to hold it (an
    // empty block counts its size from origin 0: lY + 1 rows by lX + 1 columns at origin 1, 1).
    // A cell beyond the build's limits stores nothing. 0; 9 for a cell above or left of the
    // origin; 13 for a value without a text.
    int32_t SetValue(int32_t lY, int32_t lX, const automation::Variant& vValue);
    // Writes the whole block as one two-dimensional array to the `Value` of
    // Range(Cells(origin), Cells(last)) of `objOutWorksheet`; cells never set empty theirs. A
    // block without cells writes nothing. 0, or 440 when a spreadsheet call fails.
    int32_t Flash(const automation::DispatchPtr& objOutWorksheet);
    // As Flash, without rows 9 and 10 of the block (the rows below move up by two). 0; 9 for a
    // block of fewer than ten rows; 438 in a build without it; 440.
    int32_t FlashDataExcel(const automation::DispatchPtr& objOutWorksheet);
    // Reads the worksheet area of the block into its cells as the values come. 0; 13 when the
    // sheet gives no array (an area of one cell); 440.
    int32_t GetFlash(const automation::DispatchPtr& objWorkSheet);

    // The text of the cell into `text`: "" above or left of the origin, and right of the block
    // (the block's own columns only). 0, or 9 below the last row.
    int32_t GetValue(int32_t lY, int32_t lX, std::string& text);
    // The cell read as a 16-bit or 32-bit integer (0 when empty; "&H" hexadecimal as a bit
    // pattern of that width; fractions to even): 0, 6, 9 or 13 (then `value` is unchanged).
    int32_t GetValueINT(int32_t lY, int32_t lX, int16_t& value);
    int32_t GetValueLNG(int32_t lY, int32_t lX, int32_t& value);
    // "0" for an empty cell, else its text. 0 or 9.
    int32_t GetValueIntStr(int32_t lY, int32_t lX, std::string& text);
    // The same without a copy: `text` views a text cell's text (valid until the block changes)
    // or "0"; a cell of another kind is converted into `holder`, which `text` then views.
    int32_t GetValueIntStr(int32_t lY, int32_t lX, std::string& holder, std::string_view& text);

    // Writes every row as one CSV line (TolEasy's packed strings) to `sPath`, replacing the file
    // or appending to it. 0, or message id 150 or 152 (logged); a block without cells gives 150
    // and touches nothing. A file that ends inside a line gets its line ended first.
    int32_t FlashCSV(const std::string& sPath, bool fAppend, const RangeSetLog& log);
    // Reads one CSV record into each row, its fields into the columns as texts (fields beyond
    // the columns ignored; a quoted field may hold line breaks). 0, or 151 (logged); a block
    // without cells gives 151.
    int32_t GetFlashCSV(const std::string& sPath, const RangeSetLog& log);

    int32_t originRow() const { return m_startY; }
    int32_t originColumn() const { return m_startX; }
    int32_t rows() const { return m_rows; }
    int32_t columns() const { return m_columns; }
    // The cell at a worksheet position inside the block (an empty variant when never set).
    automation::Variant cell(int32_t row, int32_t column) const;
    // The description of the last error a member gave.
    const std::string& lastError() const { return m_lastError; }

private:
    bool withinLimits(int32_t rows, int32_t columns) const;
    int32_t raise(int32_t number, std::string description);
    int32_t flashRows(const automation::DispatchPtr& sheet, bool skipSendRows);
    // The element of a position, or -1 above or left of the origin, or size() below the block.
    int64_t element(int32_t row, int32_t column) const;
    int32_t writeCsvRow(int32_t row, std::string& out, const RangeSetLog& log);
    int32_t readCsvRow(int32_t row, const std::string& record, PackedRow& fields, const RangeSetLog& log);

    RangeSetBuild m_build;
    int32_t m_startY = 0;
    int32_t m_startX = 0;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    RangeCells m_cells;  // row-major
    std::string m_lastError;
};

}  // namespace actions
