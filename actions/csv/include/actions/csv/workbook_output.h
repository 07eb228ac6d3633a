// The workbook output of a trigger whose output includes the XLS form: the intermediate file
// counted and checked against the range, the book written through the spreadsheet program (new
// book or append, behind `WorkbookFlows`), and at the end the intermediate file moved, appended
// or deleted as the CSV copy the settings ask for.
#pragma once

#include "actions/csv/csv_action_state.h"

namespace actions::csv {

// The book flows that need the spreadsheet program.
class WorkbookFlows {
public:
    virtual ~WorkbookFlows() = default;
    virtual void WriteNewBook(CsvActionState& state) = 0;
    virtual void AppendToBook(CsvActionState& state) = 0;
};

// One output from TempCsvPath. The counts and flags of an earlier output never carry over; the
// spreadsheet program is asked for only when the data fit (text 327 at level 32 for no data, 119
// at level 4 with MoveCsvOnOverflow for too much). FinishCsvCopy runs on every path.
void OutputWorkbook(CsvActionState& state, WorkbookFlows& flows);

// The data did not fit one sheet: with the CSV form they become the CSV copy (replaced in new-book
// mode, appended in append mode), else they are dropped.
void MoveCsvOnOverflow(CsvActionState& state);
// The last step of every output: a remaining intermediate file becomes the CSV copy (at the
// output path, or at the held book's name after a temporary book), or is deleted without the CSV
// form. Failures are not reported.
void FinishCsvCopy(CsvActionState& state);

}  // namespace actions::csv
