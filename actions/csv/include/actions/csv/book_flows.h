// The book flows of the workbook output, through the spreadsheet program's "Excel.Application":
// a new book in place of the target, or a new sheet appended to it; a target that another office
// holds open is left alone or replaced by a temporary book named by the time stamp; books made
// from the template file (its first visible sheet) or blank, appended sheets blank, copied from
// the template or from the book's "BASE" (else last) sheet.
#pragma once

#include "actions/csv/csv_action_state.h"
#include "actions/csv/workbook_output.h"

#include "automation/dispatch_ptr.h"

#include <functional>
#include <string>

namespace actions::csv {

// CheckBookOpen's answers besides "True" (the book is ours to write).
inline constexpr const char* kBookOpenTrue = "True";
inline constexpr const char* kBookOpenEnd = "End";  // held elsewhere, data not saved
inline constexpr const char* kBookOpenTemporary = "TRN";  // held elsewhere, temporary book written
inline constexpr const char* kBookOpenError = "Err";

// CopyTemplateSheet's results.
inline constexpr int16_t kCopyDone = 0;
inline constexpr int16_t kCopyTemplateMissing = -1;
inline constexpr int16_t kCopyFailed = 1;

using ApplicationFactory = std::function<automation::DispatchPtr()>;

// The template file: TemplateFolder, a "/" unless it ends with one, TemplateFile.
std::string TemplateFilePath(const CsvActionParameter& p);

// The flows OutputWorkbook runs when the data fit. Each output starts its own application from
// `create` (an empty pointer: text 324 at level 4); every path ends with the application quit.
class OfficeWorkbookFlows final : public WorkbookFlows {
public:
    explicit OfficeWorkbookFlows(ApplicationFactory create) : m_create(std::move(create)) {}
    void WriteNewBook(CsvActionState& state) override;
    void AppendToBook(CsvActionState& state) override;

private:
    bool start(CsvActionState& state);
    ApplicationFactory m_create;
};

// The flows on state.ExcelApplication (running). The new book is built beside the target and
// replaces it only once it is saved with the data.
void WriteNewBook(CsvActionState& state);
void AppendToBook(CsvActionState& state);
// Right after the target book was opened: is it held by another office (opened read-only)?
std::string CheckBookOpen(CsvActionState& state, const std::string& name);

// A new book from the template's first visible sheet or blank, its range cleared, saved at
// `bookPath` and closed. False after logging (the application has quit).
bool CreateOutputBook(CsvActionState& state, const std::string& bookPath);
// The active book left with its first visible worksheet only (600 when none is visible).
bool KeepFirstVisibleSheet(CsvActionState& state);
// The sheet an append run writes into, added after the last one, shown, active, range cleared.
bool PrepareAppendSheet(CsvActionState& state);
// The name the office gives a fresh sheet of the active book.
std::string NextSheetName(CsvActionState& state);
int16_t CopyTemplateSheet(CsvActionState& state, const std::string& name);
bool CopyBaseSheet(CsvActionState& state, const std::string& name);

}  // namespace actions::csv
