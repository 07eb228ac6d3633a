// The template editor's shared operations over its office.
#include "report_editor/editor_support.h"

#include "report_editor/editor_texts.h"

#include "report/error_model.h"
#include "report/report_error.h"
#include "report/routines.h"

#include "spreadsheet/area_carrier.h"

#include "platform/message_box.h"

#include "automation/result_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace report_editor {

using report::CatchError;
using report::GetLatchedError;
using report::GetPendingError;
using report::kLogError;
using report::runStep;

namespace {

// Office calls that failed, as the automation face reports them: a vanished office as a lost
// connection, anything else as the spreadsheet program's own failure.
constexpr int32_t kOfficeGoneNumber = static_cast<int32_t>(0x80010108u);
constexpr int32_t kOfficeFailedNumber = static_cast<int32_t>(0x800A03ECu);

int askYesNo(uint32_t textId) {
    return platform::MessageBox(0, EditorText(textId), report::kMessageBoxTitle,
                                platform::MB_YESNO | platform::MB_ICONQUESTION |
                                    platform::MB_SETFOREGROUND);
}

// Looks at both places where a failure can stand: the pending error with its details and the
// latched code that outlives it.
bool failurePending() { return GetPendingError().number != 0 || GetLatchedError() != 0; }

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// Turns a status into an exception, so it belongs inside runStep, which ends the step and reports
// false. A vanished office keeps its own number; every other failure shares one.
void check(const spreadsheet::Status& status) {
    if (status.ok()) return;
    throw report::ReportError(
        status.code == spreadsheet::ErrorCode::OfficeGone ? kOfficeGoneNumber : kOfficeFailedNumber,
        status.message);
}

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// value must fit into 32 bits, since the cast does not check it.
int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// A running process is not enough: the office must also answer a call, and the template book, if
// there is one, must still give its name. A null book counts as alive, because none is open yet
// early in the start-up.
bool IsExcelAlive(const EditorContext& context) {
    if (context.app.isNull() || !context.app.running()) return false;
    if (!context.app.workbookCount().ok()) return false;
    return context.templateBook.isNull() || context.templateBook.name().ok();
}

spreadsheet::Workbook OpenTemplateBook(EditorContext& context, std::string& path) {
    spreadsheet::Workbook book;
    // Trimmed in the caller's string, so a path of blanks alone is treated like an empty one and
    // leads to a new, unsaved book.
    path = report::TrimBlanks(path);
    [&] {
        if (path.empty()) {
            runStep([&] { book = take(context.app.addWorkbook()); });
            return;
        }
        report::AddTemplateExtension(path);
        spreadsheet::Result<spreadsheet::Workbook> opened = context.app.openWorkbook(path, true);
        if (opened.ok()) {
            book = opened.value();
            return;
        }
        // A file that cannot be opened is first a question to the user. Answering No returns a
        // null book without raising an error here, and StartExcel then ends the office.
        if (askYesNo(kTextMakeTemplateBook) != platform::IDYES) return;
        spreadsheet::Result<spreadsheet::Workbook> made = context.app.addWorkbook();
        if (!made.ok()) {
            runStep([&] { check(made.status()); });
            CatchError(kStartCode, kLogError, kStartMessage);
            return;
        }
        std::string folder, name;
        report::SplitPath(path, &folder, &name);
        bool created = false;
        if (report::EnsureFolder(folder)) {
            runStep([&] {
                check(made.value().saveAs(path));
                // The book counts as made only if the office reports the requested path as its
                // full name, ignoring case: T.xls matches t.XLS. Any other name means it was
                // stored elsewhere; it is then marked as saved and not returned.
                created = upper(path) == upper(take(made.value().fullName()));
                if (!created) check(made.value().setSaved(true));
            });
        }
        if (created) {
            book = made.value();
        } else if (GetPendingError().number == 0) {
            report::SetPendingError(kBookCode, "The template book cannot be made");
        }
    }();
    CatchError(kBookCode, kLogError, kBookMessage);
    return book;
}

spreadsheet::Worksheet GetFirstSheet(EditorContext& context) {
    spreadsheet::Worksheet sheet;
    if (runStep([&] { sheet = take(take(context.app.activeWorkbook()).worksheet(1)); })) return sheet;
    // A book without a first sheet is a question for the user and not a failure, so the errors of
    // the attempt are dropped before asking.
    report::ClearPendingError();
    report::ClearLatchedError();
    // An office that has gone (closed by the user while the template opened) can make no sheet:
    // nothing to ask, the editor ends as after No.
    if (context.app.isNull() || !context.app.running()) {
        report::LatchError(report::kAlreadyReported);
        return {};
    }
    if (askYesNo(kTextMakeTemplateSheet) == platform::IDYES) {
        runStep([&] { sheet = take(take(context.app.activeWorkbook()).addWorksheet()); });
        return sheet;
    }
    // No gives a null sheet and the already-reported code, which lets the callers stop.
    report::LatchError(report::kAlreadyReported);
    return {};
}

spreadsheet::Worksheet GetSheet(EditorContext& context, const std::string& name) {
    spreadsheet::Worksheet sheet;
    const bool found = runStep([&] {
        // An empty name means the active sheet, as AddArea uses it; any other name is looked up in
        // the active workbook.
        sheet = name.empty() ? take(context.app.activeSheet())
                             : take(take(context.app.activeWorkbook()).worksheet(name));
    });
    if (found && !sheet.isNull()) return sheet;
    report::ClearPendingError();
    report::ClearLatchedError();
    return AskNewSheet(context, name);
}

spreadsheet::Worksheet AskNewSheet(EditorContext& context, const std::string& name) {
    if (askYesNo(kTextMakeWorksheet) != platform::IDYES) {
        report::LatchError(report::kAlreadyReported);
        return {};
    }
    spreadsheet::Worksheet sheet;
    runStep([&] {
        sheet = take(take(context.app.activeWorkbook()).addWorksheet());
        // The sheet is assigned before it is named, so if the name is refused the caller still
        // gets the new sheet, with the error pending.
        if (!name.empty()) check(sheet.setName(name));
    });
    return sheet;
}

std::string ColumnLetters(int32_t column) {
    std::string letters;
    // Letters from the last; the quotient truncates toward zero.
    for (int64_t n = column; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

void SetRowTexts(AreaListRow* row, const std::array<std::string, 9>& texts) {
    runStep([&] {
        report::requireObject(row);
        for (int i = 0; i < kAreaColumns; ++i) {
            // The marker means leave the cell alone, so a caller can change single columns; an
            // empty string, in contrast, clears the text.
            if (texts[static_cast<size_t>(i)] != kKeepMarker)
                row->texts[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)];
        }
    });
    CatchError(kListEditCode, kLogError, kListEditMessage);
}

void FillAreaRow(AreaListRow* row, c_CellSelector& area) {
    SetRowTexts(row, {area.SheetName(), area.GroupName(), area.WriteMethodText(),
                      area.CellRangeText(), area.DirectionText(), area.WriteDataTypeText(),
                      area.NodeName(), area.DetailsText(), kKeepMarker});
}

void ShowAllAreas(EditorContext& context, bool show) {
    for (int32_t i = 1; i <= context.areas.Count(); ++i) {
        if (CellSelectorRef area = context.areas.Item(i)) area->Visible(show);
    }
    CatchError(kDetectCode, kLogError, kShowAllMessage);
}

void RebuildAreas(EditorContext& context, const std::string& progId,
                  const spreadsheet::Workbook& book) {
    // Collecting only appends, so without this every area would be listed twice after a second
    // pass.
    context.areas.Clear();
    CollectBookAreas(context, progId, book);
}

void CollectBookAreas(EditorContext& context, const std::string& progId,
                      const spreadsheet::Workbook& book) {
    if (context.closing) return;
    // Starts again for the whole book; CollectSheetAreas adds to it sheet by sheet.
    context.FoundAreaCount = 0;
    runStep([&] {
        const int32_t count = take(book.worksheetCount());
        for (int32_t i = 1; i <= count && !context.closing; ++i) {
            CollectSheetAreas(context, progId, book, take(book.worksheet(i)));
            // A sheet's failure arrives here as a latched code and not as a return value. The
            // remaining sheets are skipped, and areas already collected stay.
            if (failurePending()) {
                report::ClearPendingError();
                report::LatchError(report::kAlreadyReported);
                break;
            }
        }
    });
    CatchError(kDetectCode, kLogError, kCollectBookMessage);
}

// Drops recorded groups that no area uses. The record's order is kept: A, B, C with areas in C, A
// and A leaves A, C. The comparison is exact, including case, and without any areas the list
// becomes empty.
void KeepUsedGroups(report::c_TemporaryData& record, const c_CellSelectors& areas) {
    std::vector<std::string> kept;
    // The record counts its groups from 0, unlike the area collection, which counts from 1.
    for (int32_t i = 0; i < record.GetGroupCount(); ++i) {
        const std::string group = record.GetGroupName(i);
        for (const CellSelectorRef& area : areas.areas()) {
            if (area->GroupName() == group) {
                kept.push_back(group);
                // One matching area is enough; going on would add the group once for each area
                // that uses it.
                break;
            }
        }
    }
    record.SetGroupNames(kept, static_cast<int16_t>(kept.size()));
}

int32_t CountAreasOnSheet(EditorContext& context, const spreadsheet::Worksheet& sheet) {
    if (context.closing) return 0;
    int32_t count = 0;
    // The layer walks the sheet's drawing layer once and answers its carriers, the only shapes
    // whose embedded object has the area ProgID; pictures and buttons have none.
    runStep([&] {
        // An earlier failure that has not been cleared makes the sheet count as zero without
        // asking the office.
        if (failurePending()) return;
        count = static_cast<int32_t>(take(spreadsheet::actionAreas(sheet)).size());
    });
    if (GetPendingError().number != 0) {
        report::ClearPendingError();
        report::LatchError(report::kAlreadyReported);
    }
    return count;
}

int32_t CountAreasInBook(EditorContext& context, const spreadsheet::Workbook& book) {
    if (context.closing) return 0;
    int32_t sum = 0;
    runStep([&] {
        const int32_t sheets = take(book.worksheetCount());
        for (int32_t i = 1; i <= sheets; ++i) {
            // A failure ends the sum early: if the first sheet has 4 areas and the second fails,
            // the answer is 4. The latched code, not the number, shows that it is incomplete.
            if (context.closing || failurePending()) break;
            sum += CountAreasOnSheet(context, take(book.worksheet(i)));
        }
    });
    if (GetPendingError().number != 0) {
        report::ClearPendingError();
        report::LatchError(report::kAlreadyReported);
    }
    return sum;
}

}  // namespace report_editor
