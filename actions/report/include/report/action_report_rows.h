// The Action Report sheet's rows: rows 1-4 headings, then one template row per template sheet
// copied into the book and a blank model row, three heading rows, one area row per action area that
// wrote into the book and a blank model row. Reading a reopened book's sheet back into records.
#pragma once

#include "automation/variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace report {

class COutSheets;
class CSelectors;

inline constexpr int32_t kFirstTemplateRow = 5;
// The blank row after the template rows and the three area heading rows.
inline constexpr int32_t kRowsBeforeAreaRows = 4;
// Columns of a template row and of an area row.
inline constexpr int32_t kTemplateRowColumns = 4;
inline constexpr int32_t kAreaRowColumns = 8;
// The text columns of an area row (template sheet, output sheet, group), formatted "@".
inline constexpr int32_t kAreaRowTextColumns[] = {2, 4, 6};
// The text format.
inline constexpr const char* kTextFormatCode = "@";
// Resource string: a copy that could not take its name.
inline constexpr uint32_t kSheetNameTakenMessage = 3000;

// The sheet row of template row `number`.
int32_t GetTemplateInfoY(int32_t number);
// The sheet row of area row `number` with `templateRows` template rows above.
int32_t GetEreaInfoY(int32_t number, int16_t templateRows);

struct TemplateRecord {
    int32_t number = 0;
    std::string templateSheet;
    int32_t copies = 0;
    std::string lastCopy;
};

struct AreaRecord {
    int32_t number = 0;
    int32_t key = 0;                 // the area's GroupInOrder
    std::optional<int32_t> written;  // ARSLast; none when the cell does not read as a number
};

struct ActionReportRows {
    std::vector<TemplateRecord> templates;
    std::vector<AreaRecord> areas;
};

// The columns read back from those rows: the area rows' last one read is 7 (the record count);
// column 8, the row's time, is written only.
inline constexpr int32_t kReadBackColumns = 7;

// One cell of the rows from sheet row 5 down: row from 0, column from 1; a row or column beyond
// the block read gives an empty value.
using ActionReportCell = std::function<const automation::Variant&(size_t row, int32_t column)>;

// Reads the rows from sheet row 5 down, `rows` of them, through `cell`. Template rows end at the
// first row whose first column is empty, 0 or not a number; area rows start four rows later and
// end the same way. A number out of sequence, or a template row whose copy count is not a
// number, throws 9851.
ActionReportRows ReadActionReportRows(size_t rows, const ActionReportCell& cell);
// The same over rows held as lists of values (missing rows and cells read as empty).
ActionReportRows ReadActionReportRows(const std::vector<std::vector<automation::Variant>>& cells);

// Rebuilds the book's state from its rows: the sheet records become the template rows (each with
// its own row number, so no row is added), every area forgets its row and the area of each row's
// key takes that row and its record count. Rows whose key matches no area are left alone.
void RestoreActionReportState(const ActionReportRows& rows, COutSheets& records, CSelectors& areas);

// The message logged when a copy of a template sheet could not take `wanted` and kept `given`.
std::string SheetNameTakenText(const std::string& wanted, const std::string& given);

// The macro a shape of a copied sheet refers to: the text after the first "!" (the macro without
// the book it was in), or the reference as it was.
std::string MacroWithoutBook(const std::string& onAction);

}  // namespace report
