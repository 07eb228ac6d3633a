// The Action Report sheet on the office and the copies of template sheets.
#include "report/out_book_sheets.h"

#include "report/action_report_rows.h"
#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/out_book.h"
#include "report/routines.h"
#include "report/selectors.h"
#include "sheet_cells.h"
#include "steps.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <algorithm>
#include <functional>

namespace report {

using automation::DispatchPtr;
using automation::FAILED;
using automation::SafeArray;
using automation::Variant;

namespace {

// A Count that does not convert to a 32-bit number ends in an error here; returned as 0 it would
// let the loops below pass over the sheets or shapes without a word.
int32_t countOf(const DispatchPtr& collection) {
    int32_t count = 0;
    if (FAILED(xl::get(collection, "Count").deref().toI4(&count)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return count;
}

std::string nameOf(const DispatchPtr& object) {
    std::string name;
    xl::get(object, "Name").deref().toText(&name);
    return name;
}

// The sheet of that name in a Worksheets collection; null when there is none.
DispatchPtr sheetNamed(const DispatchPtr& sheets, const std::string& name) {
    try {
        return xl::getObject(sheets, "Item", {Variant(name)});
    } catch (const ReportError& e) {
        // A missing name and a lost office both arrive as a ReportError. Only the first may become
        // null, because callers take null as the cue to make the sheet or to report it as not
        // found.
        if (xl::officeGone(e)) throw;
        return DispatchPtr();
    }
}

// A step after the copy: its failure is logged as a warning and the copy goes on, unless the
// office went away (then nothing after it can work, and its code is the command's result).
void afterCopy(const std::function<void()>& step) {
    try {
        step();
    } catch (const ReportError& e) {
        if (xl::officeGone(e)) throw;
        try {
            WriteLog(kLogWarning, e.what());
        } catch (const ReportError&) {
        }
    }
}

}  // namespace

COutBookSheets::COutBookSheets(CTL* reader, INodeFileFetch* fetch)
    : m_reader(reader), m_fetch(fetch) {}

COutBookSheets::~COutBookSheets() = default;

// m_book is set by the Make methods, PrepareActionReportSheet and the Cmd_ overloads that take a
// COutBook. One of these has to run before a method that reaches the book through here.
COutBook& COutBookSheets::book() { return *requireObject(m_book); }

// The result refers to the book's own pointer, so a later reset or replacement of the held sheet
// shows through it; CopySheetSub takes a copy for that reason.
const DispatchPtr& COutBookSheets::heldReportSheet() {
    const DispatchPtr& sheet = book().ActionReportSheet();
    requireObject(sheet.get());
    return sheet;
}

// The book knows its records by their interface; the cast holds because MakeOutSheets supplies a
// COutSheets.
COutSheets& COutBookSheets::records() {
    return *requireObject(dynamic_cast<COutSheets*>(&book().SheetRecords()));
}

// Null is a valid answer, for a book without selectors or with selectors of another class, and the
// callers test for it.
CSelectors* COutBookSheets::selectors() { return dynamic_cast<CSelectors*>(book().Selectors()); }

std::unique_ptr<ISelectors> COutBookSheets::MakeSelectors(COutBook& book) {
    m_book = &book;
    return std::make_unique<CSelectors>(AreaServices{this, m_reader, m_fetch});
}

std::unique_ptr<IOutSheets> COutBookSheets::MakeOutSheets(COutBook& book) {
    m_book = &book;
    return std::make_unique<COutSheets>();
}

// ---- The Action Report sheet -----------------------------------------------------------------

void COutBookSheets::PrepareActionReportSheet(COutBook& outBook) {
    m_book = &outBook;
    // A sheet already held is taken as it is, without reading its rows again.
    if (outBook.ActionReportSheet()) return;
    // The output book may already contain the sheet. Its rows then fill the records and both
    // counts, instead of these being reset as they are for a new sheet.
    if (DispatchPtr held = sheetNamed(outBook.OutSheets(), kActionReportSheetName)) {
        outBook.ActionReportSheet() = held;
        ReadActionReportSheet();
        return;
    }
    ClearPendingError();
    CExcelApp& excel = outBook.Excel();
    DispatchPtr reportBook;
    DispatchPtr model;
    try {
        reportBook = excel.OpenWorkbook(outBook.ActionReportBookPath());
        model = xl::getObject(xl::getObject(reportBook, "Worksheets"), "Item",
                              {Variant(GetActionReportTemplateName())});
    } catch (const ReportError&) {
        // reportBook is set when the book opened but its model sheet was not found. The close runs
        // as a step of its own, so its failure does not replace the error thrown below.
        if (reportBook) runStep([&] { xl::closeUnsaved(reportBook); });
        ClearPendingError();
        SetErrorDetailText(outBook.ActionReportBookPath());
        throw ReportError(kActionReportSheetTemplateError, "The action report book cannot be used");
    }
    Steps steps;
    steps.run([&] {
        const DispatchPtr first = xl::getObject(outBook.OutSheets(), "Item", {Variant(int32_t(1))});
        // Copy returns no sheet. With Before naming a sheet of the output book, the copy lands
        // there as the first sheet, still under the template's name, and is looked up by that name
        // before it is renamed.
        xl::callNamed(model, "Copy", {{"Before", Variant(first)}});
        const DispatchPtr copy =
            xl::getObject(outBook.OutSheets(), "Item", {Variant(GetActionReportTemplateName())});
        xl::put(copy, "Name", Variant(kActionReportSheetName));
        outBook.ActionReportSheet() = copy;
    });
    steps.run([&] { xl::closeUnsaved(reportBook); });
    steps.run([&] { excel.ReVisible(); });
    // Failure is asked about only after all three steps, so the report book is closed and Excel
    // shown again even when the copy failed.
    if (steps.failed()) {
        // The copy may already be held when a later step fails. Left in place, it would make the
        // next call return at its first test as if the sheet were ready.
        outBook.ActionReportSheet().reset();
        throw ReportError(kOutBookBuildError, "The Action Report sheet cannot be added");
    }
    // A new sheet has no rows.
    outBook.TemplateInfoCount() = 0;
    outBook.EreaInfoCount() = 0;
    m_rowsUnread = false;
    records().RemoveAll();
    if (CSelectors* areas = selectors()) areas->ResetAll();
}

Variant COutBookSheets::ReadActionReportBlock(int32_t rows) {
    // The last row is inclusive: with a first row of 5 and rows = 10, the block is rows 5 to 14.
    const int32_t last = kFirstTemplateRow + rows - 1;
    return xl::get(rangeOf(heldReportSheet(), kFirstTemplateRow, 1, last, kReadBackColumns),
                   "Value");
}

void COutBookSheets::ReadActionReportSheet() {
    // One block of rows from row 5, large enough for most books (two calls: the range, its
    // values); a block whose rows all belong to the sheet's records is read again four times
    // larger, so the row ending the area rows is always seen. The cells are read where the
    // block holds them.
    ActionReportRows rows;
    for (int32_t count = kFirstReadRows;; count *= 4) {
        // The cap makes the last round read exactly kLargestReadRows, the value the loop's exit
        // compares with.
        count = std::min(count, kLargestReadRows);
        const Variant value = ReadActionReportBlock(count);
        const SafeArray* array = value.deref().asArray();
        // A value that is no two-dimensional array counts as zero rows read, which leads to a
        // larger read until the limit is reached.
        if (array != nullptr && array->dims() != 2) array = nullptr;
        // Positions start from the array's own lower bounds, so row 0, column 1 of the reader is
        // the element at (top, left) whatever the bounds are. Without an array right is -1 and no
        // column passes the test below.
        const int32_t top = array ? array->lowerBound(0) : 0, left = array ? array->lowerBound(1) : 0;
        const int32_t right = array ? array->upperBound(1) : -1;
        const size_t read =
            array ? static_cast<size_t>(std::max(0, array->upperBound(0) - top + 1)) : 0;
        rows = ReadActionReportRows(read, [&](size_t row, int32_t column) -> const Variant& {
            // The callback returns a reference, so the empty cell has to outlive the call; a local
            // Variant would be gone when the reader looks at it.
            static const Variant empty;
            const int32_t c = left + column - 1;
            const Variant* cell =
                c <= right ? array->at(top + static_cast<int32_t>(row), c) : nullptr;
            return cell != nullptr ? *cell : empty;
        });
        // This counts rows from the first template row through the one that ends the area rows.
        // With 3 templates and 4 areas it is 8 + kRowsBeforeAreaRows; if that is more than the
        // rows read, areas may have been cut off.
        const size_t ending =
            rows.templates.size() + kRowsBeforeAreaRows + rows.areas.size() + 1;
        if (ending <= read || count == kLargestReadRows) break;
    }
    CSelectors* areas = selectors();
    // When the book has no selectors, the area rows go to this temporary object, so the template
    // records are still restored.
    CSelectors none{AreaServices{}};
    RestoreActionReportState(rows, records(), areas != nullptr ? *areas : none);
    book().TemplateInfoCount() = static_cast<int16_t>(rows.templates.size());
    book().EreaInfoCount() = static_cast<int16_t>(rows.areas.size());
    // The flag is cleared here and after a new sheet is made, the two points where records and
    // counts have just been matched to the sheet.
    m_rowsUnread = false;
}

DispatchPtr COutBookSheets::ActionReportSheet() { return book().ActionReportSheet(); }

// The row of an area depends on the number of template rows, so it is worked out at each call. A
// row number kept across InsertTemplateInfo would be out of date.
int32_t COutBookSheets::GetEreaInfoY(int32_t arsNo) {
    return report::GetEreaInfoY(arsNo, book().TemplateInfoCount());
}

int16_t COutBookSheets::InsertTemplateInfo() {
    // The count is a reference into the book and rises only after CopyRow returns, so a failed
    // copy does not change it. With 2 templates, CopyRow gets the row of number 3 and 3 is
    // returned.
    int16_t& count = book().TemplateInfoCount();
    book().Excel().CopyRow(heldReportSheet(),
                           GetTemplateInfoY(count + 1));
    return ++count;
}

int16_t COutBookSheets::InsertEreaInfo() {
    int16_t& count = book().EreaInfoCount();
    // In a group run no row is copied here: m_newAreaRows counts the rows still owed, while the
    // area count rises as usual, so callers get the same numbers as outside a group run.
    if (m_groupRun) {
        keepRowsOf(heldReportSheet());
        ++m_newAreaRows;
        return ++count;
    }
    book().Excel().CopyRow(heldReportSheet(),
                           GetEreaInfoY(count + 1));
    return ++count;
}

void COutBookSheets::FormatNewAreaRow(int32_t arsNo) {
    // In a group run InsertEreaInfo has only counted the row, so there is nothing on the sheet to
    // format yet.
    if (!m_groupRun) IAreaBook::FormatNewAreaRow(arsNo);
}

void COutBookSheets::WriteTemplateRow(int32_t number, const std::string& templateSheet,
                                      int32_t addCount, const std::string& lastOutSheet) {
    // The model row carries the text format in columns 2 and 4, so the copy needs no format call.
    const int32_t y = GetTemplateInfoY(number);
    xl::put(rangeOf(heldReportSheet(), y, 1, y, kTemplateRowColumns),
            "Value",
            block({Variant(number), Variant(templateSheet), Variant(addCount),
                   Variant(lastOutSheet)},
                  false));
}

std::string COutBookSheets::WriteActionNodeName() { return book().WriteActionNodeName(); }

// ---- Copies of template sheets ---------------------------------------------------------------

void COutBookSheets::Cmd_CopySheets(COutBook& outBook) {
    m_book = &outBook;
    // Excel has to be ready before the output book, and the output book before the copying, which
    // places its sheets in front of the Action Report sheet.
    outBook.PrepareExcel();
    outBook.PrepareOutBook();
    CopyAllTemplateSheets();
}

void COutBookSheets::CopyAllTemplateSheets() {
    book().OpenTemplateBook();
    const DispatchPtr sheets = book().TemplateSheets();
    const int32_t count = countOf(sheets);
    // Each copy goes directly before the Action Report sheet, so going up from 1 keeps the
    // templates' order: A and B give copy of A, copy of B, Action Report.
    for (int32_t i = 1; i <= count; ++i) CopySheetSub(xl::getObject(sheets, "Item", {Variant(i)}));
}

void COutBookSheets::Cmd_CopySheet(COutBook& outBook, const std::string& sheet) {
    m_book = &outBook;
    Cmd_CopySheet(sheet);
}

DispatchPtr COutBookSheets::Cmd_CopySheet(const std::string& templateSheet) {
    book().PrepareExcel();
    book().PrepareOutBook();
    book().OpenTemplateBook();
    const DispatchPtr source = sheetNamed(book().TemplateSheets(), templateSheet);
    if (!source) {
        // The detail text carries the missing sheet's name, which the exception's own text does
        // not mention.
        SetErrorDetailText(templateSheet);
        throw ReportError(kTemplateSheetNotFound, "The template sheet does not exist");
    }
    return CopySheetSub(source);
}

DispatchPtr COutBookSheets::GetActiveOutSheet(const std::string& templateSheet) {
    book().PrepareOutBook();
    const COutSheet* record = records().Search(templateSheet);
    // A template without a record has not been copied yet, so its first copy is made now.
    if (record == nullptr) return Cmd_CopySheet(templateSheet);
    const DispatchPtr& sheets = book().OutSheets();
    if (m_groupRun) {
        auto held = m_heldOutSheets.find(templateSheet);
        // A held sheet counts only while the record names the same latest copy and the book has
        // the same Worksheets object. A newer copy changes the record's name, so the old entry no
        // longer matches and is replaced below.
        if (held != m_heldOutSheets.end() && held->second.lastOutSheet == record->LastOutSheetName() &&
            held->second.sheets.get() == sheets.get())
            return held->second.sheet;
    }
    if (DispatchPtr sheet = sheetNamed(sheets, record->LastOutSheetName())) {
        // The last member, the sheet's name, starts empty and is filled by OutSheetName when first
        // asked for.
        if (m_groupRun)
            m_heldOutSheets[templateSheet] = HeldOutSheet{record->LastOutSheetName(), sheets, sheet, {}};
        return sheet;
    }
    // The user deleted the latest copy or gave it another name.
    return Cmd_CopySheet(templateSheet);
}

// Held sheets are matched by pointer, and their name is fetched from the office once and then
// kept. A sheet that is not held is asked for its name at each call.
std::string COutBookSheets::OutSheetName(const DispatchPtr& sheet) {
    for (auto& [templateSheet, held] : m_heldOutSheets) {
        if (held.sheet.get() != sheet.get()) continue;
        if (!held.name) held.name = IAreaBook::OutSheetName(sheet);
        return *held.name;
    }
    return IAreaBook::OutSheetName(sheet);
}

// Deleting a shape moves the following ones down, so position advances only past shapes that stay,
// while i limits the loop to the original count. With three shapes of which the second is a
// control, the positions visited are 1, 2 and 2.
void COutBookSheets::RemoveAreaControls(const DispatchPtr& sheet) {
    const DispatchPtr shapes = xl::getObject(sheet, "Shapes");
    const int32_t count = countOf(shapes);
    int32_t position = 1;
    for (int32_t i = 0; i < count; ++i) {
        const DispatchPtr shape = xl::getObject(shapes, "Item", {Variant(position)});
        std::string progId;
        try {
            xl::get(xl::getObject(shape, "OLEFormat"), "progID").deref().toText(&progId);
        } catch (const ReportError& e) {
            if (xl::officeGone(e)) throw;
            progId.clear();  // a shape without an embedded object is no control
        }
        if (progId == kAreaControlProgId)
            xl::call(shape, "Delete");
        else
            ++position;
    }
}

DispatchPtr COutBookSheets::CopySheetSub(const DispatchPtr& templateSheet) {
    // The controls are removed from the template itself before the copy, so the copy comes out
    // without them.
    RemoveAreaControls(templateSheet);
    const std::string name = nameOf(templateSheet);
    const COutSheet* record = records().Search(name);
    // The number includes the copy about to be made: 1 for a template without a record, 3 when the
    // record says 2. It goes into the new name and back into the record.
    const int32_t copies = record == nullptr ? 1 : record->AddCount() + 1;
    // Row number 0 tells UpdateTemplateInfoCell that the template has no row yet and one must be
    // inserted.
    const int32_t rowNumber = record == nullptr ? 0 : record->APSTemplateInfoNo();
    std::string newName = ExpandFileName(name, copies);

    const DispatchPtr reportSheet = heldReportSheet();
    DispatchPtr copy;
    try {
        xl::callNamed(templateSheet, "Copy", {{"Before", Variant(reportSheet)}});
        // Copy gives back no object, but the new sheet stands directly before the report sheet,
        // which makes it that sheet's Previous.
        copy = xl::getObject(reportSheet, "Previous");
    } catch (const ReportError&) {
        SetErrorDetailText(name);
        throw ReportError(kSheetCopyFailed, "The template sheet cannot be copied");
    }

    try {
        xl::put(copy, "Name", Variant(newName));
    } catch (const ReportError& e) {
        // A refused name does not undo the copy. The sheet keeps the name the office gave it, and
        // that name is registered so that GetActiveOutSheet can find the sheet later.
        if (xl::officeGone(e)) throw;
        std::string given;
        afterCopy([&] { given = nameOf(copy); });
        afterCopy([&] { WriteInfoLog(SheetNameTakenText(newName, given)); });
        newName = given;
    }
    afterCopy([&] {
        const DispatchPtr shapes = xl::getObject(copy, "Shapes");
        const int32_t count = countOf(shapes);
        for (int32_t i = 1; i <= count; ++i) {
            const DispatchPtr shape = xl::getObject(shapes, "Item", {Variant(i)});
            std::string onAction;
            xl::get(shape, "OnAction").deref().toText(&onAction);
            // A macro name with "!" names its workbook, and after the copy that is still the
            // template book. Without the book part the shape's macro is looked for in the output
            // book.
            if (onAction.find('!') != std::string::npos)
                xl::put(shape, "OnAction", Variant(MacroWithoutBook(onAction)));
        }
    });
    afterCopy([&] {
        // Registering comes before the row is written, because the record supplies the row's
        // values and keeps the number of a newly inserted row.
        COutSheet& registered = records().Regist(name, newName, copies, rowNumber);
        registered.UpdateTemplateInfoCell(*this);
    });
    afterCopy([&] {
        // The selectors are told last, when the sheet has its final name. This is a step of its
        // own, so a failed row write does not keep them from learning of the new sheet.
        if (CSelectors* areas = selectors()) areas->RefrashSheetInfo(name, copy);
    });
    return copy;
}

}  // namespace report
