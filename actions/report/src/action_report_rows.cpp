/*
 * Turns the rows of the action report sheet back into working state. The sheet holds a block of
 * template rows, a fixed gap and a block of area rows, each numbered from 1. ReadActionReportRows
 * parses both blocks into plain records and throws if the numbering is broken;
 * RestoreActionReportState then loads those records into the sheet records and selectors. The row
 * functions give the matching sheet positions, and two text helpers deal with sheet name messages
 * and macro names.
 */
#include "report/action_report_rows.h"

#include "report/error_model.h"
#include "report/out_book.h"
#include "report/out_sheets.h"
#include "report/selectors.h"
#include "report/report_error.h"

namespace report {

using automation::FAILED;
using automation::Variant;

// Numbers start at 1, so template 1 lies on kFirstTemplateRow itself.
int32_t GetTemplateInfoY(int32_t number) { return number + kFirstTemplateRow - 1; }

// With 3 template rows, area 1 lies on kFirstTemplateRow + 3 + kRowsBeforeAreaRows, so the area
// block moves down as templates are added.
int32_t GetEreaInfoY(int32_t number, int16_t templateRows) {
    return number + templateRows + kFirstTemplateRow + kRowsBeforeAreaRows - 1;
}

namespace {

// Static because callers receive a reference, which has to stay valid after the return.
const Variant& emptyCell() {
    static const Variant empty;
    return empty;
}

std::optional<int32_t> wholeNumber(const Variant& value) {
    int32_t number = 0;
    if (FAILED(value.deref().toI4(&number))) return std::nullopt;
    return number;
}

std::string textOf(const Variant& value) {
    std::string text;
    if (FAILED(value.deref().toText(&text))) return {};
    return text;
}

[[noreturn]] void corrupted() {
    throw ReportError(kActionReportSheetCorrupted, "The Action Report sheet is broken.");
}

}  // namespace

ActionReportRows ReadActionReportRows(const std::vector<std::vector<Variant>>& cells) {
    return ReadActionReportRows(cells.size(), [&](size_t row, int32_t column) -> const Variant& {
        if (row >= cells.size()) return emptyCell();
        const auto& line = cells[row];
        // Columns count from 1 as on the sheet, the vector from 0. Lines may differ in length; a
        // cell past the end of one reads as empty.
        const size_t c = static_cast<size_t>(column - 1);
        return c < line.size() ? line[c] : emptyCell();
    });
}

ActionReportRows ReadActionReportRows(size_t count, const ActionReportCell& cell) {
    auto cellOf = [&](size_t row, int32_t column) -> const Variant& {
        // Rows past the count read as empty, which ends both loops below even when the sheet has
        // no blank row after its data.
        return row < count ? cell(row, column) : emptyCell();
    };
    ActionReportRows rows;
    size_t row = 0;
    for (;; ++row) {
        const auto number = wholeNumber(cellOf(row, 1));
        if (!number || *number == 0) break;
        // Numbers must run 1, 2, 3 without a gap: a 3 straight after 1 is taken as a broken sheet,
        // not as the end of the block.
        if (*number != static_cast<int32_t>(rows.templates.size()) + 1) corrupted();
        const auto copies = wholeNumber(cellOf(row, 3));
        if (!copies) corrupted();
        rows.templates.push_back(
            {*number, textOf(cellOf(row, 2)), *copies, textOf(cellOf(row, 4))});
    }
    // The row index still stands on the row that ended the templates. After 2 templates it is 2,
    // so the areas begin at index 2 + kRowsBeforeAreaRows.
    for (row += kRowsBeforeAreaRows;; ++row) {
        const auto number = wholeNumber(cellOf(row, 1));
        const auto key = wholeNumber(cellOf(row, 5));
        if (!number || !key || *number == 0) break;
        if (*number != static_cast<int32_t>(rows.areas.size()) + 1) corrupted();
        // The record count may be missing here, unlike the copy count of a template. It stays an
        // empty optional, and the restore then leaves ARSLast alone.
        rows.areas.push_back({*number, *key, wholeNumber(cellOf(row, 7))});
    }
    return rows;
}

void RestoreActionReportState(const ActionReportRows& rows, COutSheets& records, CSelectors& areas) {
    // Old records go first, so the result holds only what the sheet lists.
    records.RemoveAll();
    for (const TemplateRecord& t : rows.templates)
        records.Regist(t.templateSheet, t.lastCopy, t.copies, t.number);
    areas.ResetAll();
    for (const AreaRecord& a : rows.areas) {
        CSelector* area = areas.SearchID(a.key);
        // The sheet may name a key that the current selectors do not have; such a row is skipped.
        if (area == nullptr) continue;
        area->ARSNo(a.number);
        if (a.written) area->ARSLast(*a.written);
    }
}

std::string SheetNameTakenText(const std::string& wanted, const std::string& given) {
    // One pass over the message, so a name holding "%1" or "%2" is never replaced again.
    const std::string message = ReportText(kSheetNameTakenMessage);
    std::string text;
    bool wantedDone = false, givenDone = false;
    for (size_t i = 0; i < message.size(); ++i) {
        // With the message "%1 -> %2", wanted "A%2" and given "B", the result is "A%2 -> B". Each
        // mark is replaced once; a repeated mark or a lone percent sign is copied as it is.
        if (message[i] == '%' && i + 1 < message.size()) {
            if (message[i + 1] == '1' && !wantedDone) {
                text += wanted;
                wantedDone = true;
                ++i;
                continue;
            }
            if (message[i + 1] == '2' && !givenDone) {
                text += given;
                givenDone = true;
                ++i;
                continue;
            }
        }
        text += message[i];
    }
    return text;
}

// "Book.xls!Macro1" gives "Macro1"; a name without an exclamation mark comes back whole.
std::string MacroWithoutBook(const std::string& onAction) {
    const size_t bang = onAction.find('!');
    return bang == std::string::npos ? onAction : onAction.substr(bang + 1);
}

}  // namespace report
