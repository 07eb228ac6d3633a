// The template editor's shared operations over its spreadsheet program: the alive test, opening
// or making the template, finding or adding worksheets, the texts of an area's list row, column
// letters, showing or hiding all areas, rebuilding the collection, counting the action-area
// controls of a book and trimming the settings record's group names. Each goes on past a failing
// step; failures reach the report family's latch through the error tails named below.
#pragma once

#include "report_editor/editor_context.h"

#include "report/temporary_data.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace report_editor {

// The ProgID that areas are found and counted by.
inline constexpr const char* kAreaProgId = "TolExcelOcx.RangeSelectInfo.1";
// A list-row value equal to this leaves its column unchanged ("@~", 15 blanks, "_@").
inline constexpr const char* kKeepMarker = "@~               _@";

inline constexpr int32_t kStartCode = 1006;  // the spreadsheet program cannot be had
inline constexpr uint32_t kStartMessage = 806;
inline constexpr int32_t kBookCode = 1024;   // the template book cannot be had
inline constexpr uint32_t kBookMessage = 807;
inline constexpr int32_t kDetectCode = 1003;
inline constexpr uint32_t kShowAllMessage = 809;
inline constexpr uint32_t kCollectBookMessage = 811;
inline constexpr uint32_t kCollectSheetMessage = 812;
inline constexpr int32_t kListEditCode = 1004;
inline constexpr uint32_t kListEditMessage = 802;

// True while the office answers and the template book is still open in it (a user who closed
// the template's window leaves an office without it: the editor counts that as gone). False for
// a null application.
bool IsExcelAlive(const EditorContext& context);

// Opens `path` (blanks trimmed, "xlt" added to a name without extension; both kept in `path`)
// for editing; an empty path gives a new book. A missing file asks 104: Yes makes the folders and
// saves a new book there, anything else gives none without a message. Ends with the error tail
// (1024, 4, 807).
spreadsheet::Workbook OpenTemplateBook(EditorContext& context, std::string& path);
// Worksheet 1 of the active book; none asks 105 (Yes adds one, No latches 1).
spreadsheet::Worksheet GetFirstSheet(EditorContext& context);
// The active sheet for an empty name, otherwise the sheet of that name; none asks AskNewSheet.
spreadsheet::Worksheet GetSheet(EditorContext& context, const std::string& name);
// Asks 106; Yes adds a worksheet (named `name` when not empty), No latches 1 and gives none.
spreadsheet::Worksheet AskNewSheet(EditorContext& context, const std::string& name);

// Column letters of a 1-based column: A, Z, AA, AZ, BA, ZZ, AAA; empty for 0 and below.
std::string ColumnLetters(int32_t column);

// t1 becomes the row's first column, t2..t8 the others; t9 has no column. A value equal to the
// keep marker leaves its column. A null row: nothing (error tail 1004, 4, 802).
void SetRowTexts(AreaListRow* row, const std::array<std::string, 9>& texts);
// All eight columns of an area's row.
void FillAreaRow(AreaListRow* row, c_CellSelector& area);

// Shows or hides every area (error tail 1003, 4, 809).
void ShowAllAreas(EditorContext& context, bool show);
// Clears the collection and collects every sheet of `book` again.
void RebuildAreas(EditorContext& context, const std::string& progId,
                  const spreadsheet::Workbook& book);
void CollectBookAreas(EditorContext& context, const std::string& progId,
                      const spreadsheet::Workbook& book);

// Keeps the record's group names that some area uses (exact comparison), in the record's order.
void KeepUsedGroups(report::c_TemporaryData& record, const c_CellSelectors& areas);

// The action-area controls of a sheet and of a book; 0 while closing; an error stops the count
// with code 1 latched and the count so far.
int32_t CountAreasOnSheet(EditorContext& context, const spreadsheet::Worksheet& sheet);
int32_t CountAreasInBook(EditorContext& context, const spreadsheet::Workbook& book);

// Rounds to the nearest integer, halves to even.
int32_t RoundHalfEven(double value);

// A failed layer call as a step failure (ReportError with the layer's code and message).
void check(const spreadsheet::Status& status);
template <class T>
T take(spreadsheet::Result<T> result) {
    check(result.status());
    return std::move(result.value());
}

}  // namespace report_editor
