// The book flows of the workbook output (see book_flows.h).
#include "actions/csv/book_flows.h"

#include "actions/csv/csv_texts.h"
#include "actions/csv/output_path.h"
#include "actions/csv/sheet_writer.h"
#include "csv_copy.h"
#include "office_calls.h"
#include "run_time_error.h"

#include "actions/common/action_helpers.h"

#include "automation/dispatch.h"

#include <filesystem>

namespace actions::csv {

namespace fs = std::filesystem;
using automation::DispatchPtr;
using automation::NamedArg;
using automation::Variant;

namespace {

using namespace office;

// Drives a spreadsheet application through automation calls to put the CSV data into a new book or
// onto a further sheet of an existing one. OfficeWorkbookFlows starts the application, runs
// WriteNewBook or AppendToBook and ends it again; the steps share it, the settings and the flags
// through CsvActionState. An existing book is opened first and handed to CheckBookOpen, which
// decides between going on, skipping and writing a temporary book. Steps that fail log the error
// and may already have ended the application, so quitApplication can be called repeatedly.
constexpr const char* kTemporaryNameTemplate = "%Y%M%D%h%m%s";
constexpr const char* kBaseSheetName = "BASE";

// Sheets of the active book (the application's Worksheets), or of `book`.
int32_t sheetCount(const DispatchPtr& owner) {
    return number(call(object(owner, "Worksheets"), "Count"));
}
DispatchPtr sheet(const DispatchPtr& owner, int32_t index) {
    return object(owner, "Worksheets", {Variant(index)});
}
// The count is read anew on each call, so the result follows sheets added or deleted in between.
DispatchPtr lastSheet(const DispatchPtr& owner) {
    return sheet(owner, sheetCount(owner));
}

// The index may be a position, counted from 1, or a book's name such as "a.xls".
DispatchPtr book(const DispatchPtr& app, Variant index) {
    return object(object(app, "Workbooks"), "Item", {std::move(index)});
}

void closeBook(const DispatchPtr& target, bool save) {
    call(target, "Close", {}, {{"savechanges", Variant(save)}});
}

// ClearContents removes values and formulas but leaves the cell formats, so the layout of a
// template survives. With cells A1 and IV65536 the range is "A1:IV65536".
void clearRange(CsvActionState& state, const DispatchPtr& target) {
    const CsvActionParameter& p = state.Parameter;
    call(object(target, "Range", {Variant(p.StartCell + ":" + p.EndCell)}), "ClearContents");
}

void logError(CsvActionState& state, const RunTimeError& error) {
    state.log(kLogError, " ERR No = " + std::to_string(error.number) + ", " + error.what());
}

// Ends the output's office; nothing when it has ended already.
void quitApplication(CsvActionState& state) {
    if (!state.ExcelApplication) return;
    // The returned status is not looked at, so the reference is dropped even when Quit fails.
    automation::callMethod(state.ExcelApplication.get(), "Quit", {});
    state.ExcelApplication.reset();
}

bool plainFile(int16_t attributes) {
    return attributes == 0 || attributes == kAttribWritableFile;
}

// The path must end in a four-character extension: "/d/a.xls" becomes "/d/a.csv".
std::string csvOf(const std::string& xls) {
    return xls.substr(0, xls.size() - 4) + ".csv";
}

}  // namespace

// Adds a slash only when the folder lacks one: "/t" and "/t/" both give "/t/a.xls". A closing
// backslash counts as a separator too.
std::string TemplateFilePath(const CsvActionParameter& p) {
    const std::string& folder = p.TemplateFolder;
    const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return ends ? folder + p.TemplateFile : folder + "/" + p.TemplateFile;
}

bool OfficeWorkbookFlows::start(CsvActionState& state) {
    state.ExcelApplication = m_create ? m_create() : DispatchPtr();
    try {
        // This first property call also tests whether the application can be used at all. With
        // alerts off, deleting sheets and overwriting files go ahead without a prompt that would
        // halt the run.
        put(state.ExcelApplication, "DisplayAlerts", Variant(false));
        return true;
    } catch (const RunTimeError&) {
        state.log(kLogError, csvTexts().text(kTextNoSpreadsheet));
        state.ExcelApplication.reset();
        return false;
    }
}

void OfficeWorkbookFlows::WriteNewBook(CsvActionState& state) {
    // The csv:: qualifier picks the free function; the bare name would find this member and not
    // compile with one argument fewer of meaning than intended.
    if (start(state)) csv::WriteNewBook(state);
    quitApplication(state);
}

void OfficeWorkbookFlows::AppendToBook(CsvActionState& state) {
    if (start(state)) csv::AppendToBook(state);
    quitApplication(state);
}

void WriteNewBook(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    // A reference of its own, because quitApplication resets the one in the state while this
    // function may still be running.
    const DispatchPtr app = state.ExcelApplication;
    std::string building;
    try {
        // Makes a plain book from Workbooks.Add start with exactly one sheet, the one the data
        // goes to.
        put(app, "SheetsInNewWorkbook", Variant(int32_t{1}));
        // Worked out before CheckBookOpen, which may clear ExpandedFileName; xls therefore keeps
        // naming the wanted book, and csvOf(xls) the CSV file beside it.
        const std::string xls = OutputPath(state, ".xls");
        building = xls;
        if (plainFile(GetFileAttrib(xls))) {
            call(object(app, "Workbooks"), "Open", {Variant(xls)});
            const std::string answer = CheckBookOpen(state, state.ExpandedFileName);
            // When the book was in use, the CSV output is still delivered here under the wanted
            // name. Each flag is cleared once served, so it does not act again on a later run.
            if (p.CsvForm == kCheckOn && p.NewBook == kOptionOn) {
                if (state.OpenBookSkipped == kOptionOn) {
                    replaceWith(state.TempCsvPath, csvOf(xls));
                    state.OpenBookSkipped = 0;
                }
                if (state.TempBookUsed == kOptionOn) {
                    replaceWith(state.TempCsvPath, csvOf(xls));
                    state.TempBookUsed = 0;
                }
            }
            // Skipped, written to a temporary book or failed: in each case nothing is left to do
            // for this book.
            if (answer != kBookOpenTrue) {
                quitApplication(state);
                return;
            }
            // Closed without saving, as it was opened only to learn whether it can be written; its
            // content is replaced as a whole.
            closeBook(book(app, Variant(int32_t{1})), false);
            // The old book stays until the new one is saved with the data beside it.
            building = xls.substr(0, xls.size() - 4) + "~new.xls";
        }
        // On false the error has been logged and the application ended already.
        if (!CreateOutputBook(state, building)) return;
        // CreateOutputBook leaves the book saved and closed, so it has to be opened again before
        // data can go in.
        call(object(app, "Workbooks"), "Open", {Variant(building)});
        put(app, "Visible", Variant(p.ShowExcel == kOptionOn));
        WriteCsvToSheet(state, app);
        // Saved and closed before the rename, so that a complete file takes the old book's place.
        closeBook(book(app, Variant(int32_t{1})), true);
        if (building != xls) {
            std::error_code error;
            fs::rename(building, xls, error);
            // Turns the file system error into the error type handled below, so a failed rename is
            // logged like a failed office call.
            if (error) throw RunTimeError(kErrPathFileAccess, error.message());
        }
        quitApplication(state);
        state.log(kLogInformation, xls + ",New");
    } catch (const RunTimeError& error) {
        logError(state, error);
        quitApplication(state);
        std::error_code ignored;
        if (!building.empty() && building != OutputPath(state, ".xls")) fs::remove(building, ignored);
    }
}

void AppendToBook(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    const DispatchPtr app = state.ExcelApplication;
    try {
        put(app, "SheetsInNewWorkbook", Variant(int32_t{1}));
        const std::string xls = OutputPath(state, ".xls");
        bool created = false;
        // No readable file means there is nothing to append to: the book is created under its
        // final name, and its first sheet takes the data.
        if (GetFileAttrib(xls) == kAttribUnreadable) {
            created = true;
            if (!CreateOutputBook(state, xls)) return;
            call(object(app, "Workbooks"), "Open", {Variant(xls)});
        } else {
            call(object(app, "Workbooks"), "Open", {Variant(xls)});
            const std::string answer = CheckBookOpen(state, state.ExpandedFileName);
            std::error_code ignored;
            if (p.AppendBook == kOptionOn) {
                // Rows are added to the CSV file here, not put in its place. The first flag served
                // uses up the temporary file, so the existence check keeps a second flag from
                // appending again.
                for (int16_t* flagged : {&state.OpenBookSkipped, &state.TempBookUsed}) {
                    if (*flagged != kOptionOn) continue;
                    if (fs::exists(state.TempCsvPath, ignored))
                        appendAndDelete(state.TempCsvPath, csvOf(xls));
                    *flagged = 0;
                }
            }
            if (answer != kBookOpenTrue) {
                quitApplication(state);
                return;
            }
            call(lastSheet(app), "Activate");
            if (!PrepareAppendSheet(state)) {
                try {
                    // An error while closing is swallowed, so that the application is still ended
                    // below.
                    closeBook(book(app, Variant(int32_t{1})), true);
                } catch (const RunTimeError&) {
                }
                quitApplication(state);
                return;
            }
            const DispatchPtr last = lastSheet(app);
            // A hidden sheet cannot be activated, so it is shown first.
            put(last, "Visible", Variant(true));
            call(last, "Activate");
        }
        put(app, "Visible", Variant(p.ShowExcel == kOptionOn));
        put(lastSheet(app), "Visible", Variant(true));
        WriteCsvToSheet(state, app);
        closeBook(book(app, Variant(int32_t{1})), true);
        quitApplication(state);
        state.log(kLogInformation, xls + (created ? ",New" : ",ADD"));
    } catch (const RunTimeError& error) {
        logError(state, error);
        quitApplication(state);
    }
}

// Takes the read-only state of the active book as the sign that it is in use. A writable book is
// left open for the caller; otherwise it is closed, and the skip setting decides between giving up
// and writing the data to a temporary book.
std::string CheckBookOpen(CsvActionState& state, const std::string& nameIn) {
    CsvActionParameter& p = state.Parameter;
    // The callers pass state.ExpandedFileName itself, so the reference would become empty when
    // that string is cleared.
    const std::string name = nameIn;  // ExpandedFileName changes below
    const DispatchPtr app = state.ExcelApplication;
    try {
        const std::string bookPath = saveFolderOf(state) + name + ".xls";
        if (!flag(call(object(app, "ActiveWorkbook"), "ReadOnly"))) return kBookOpenTrue;
        closeBook(book(app, Variant(name + ".xls")), false);
        if (p.SkipWhenOpen == kOptionOn) {
            quitApplication(state);
            state.log(kLogNotice, bookPath + " " + csvTexts().text(kTextBookOpenSkipped));
            state.OpenBookSkipped = kOptionOn;
            // With XLS as the only output nobody needs the temporary CSV file any more. If CSV is
            // wanted too, it stays for the caller to move or append.
            if (p.XlsForm == kCheckOn && p.CsvForm == 0) {
                std::error_code ignored;
                fs::remove(state.TempCsvPath, ignored);
            }
            return kBookOpenEnd;
        }
        state.log(kLogNotice, bookPath + " " + csvTexts().text(kTextBookOpenTemporary));
        state.TempBookUsed = kOptionOn;
        state.HeldBookName = name;
        const std::string kept = p.FileNameTemplate;
        // The nested WriteNewBook takes its file name from the settings, so the template is
        // swapped for that one call. It handles its RunTimeErrors itself, so the user's template
        // is put back after those as well.
        p.FileNameTemplate = kTemporaryNameTemplate;
        state.ExpandedFileName.clear();
        WriteNewBook(state);
        p.FileNameTemplate = kept;
        return kBookOpenTemporary;
    } catch (const RunTimeError& error) {
        logError(state, error);
        return kBookOpenError;
    }
}

// Makes an empty book from the template or a plain one, clears the write range and saves it under
// bookPath. The book is closed on success; on failure the application has been ended.
bool CreateOutputBook(CsvActionState& state, const std::string& bookPath) {
    const CsvActionParameter& p = state.Parameter;
    const DispatchPtr app = state.ExcelApplication;
    try {
        const DispatchPtr books = object(app, "Workbooks");
        DispatchPtr created;
        if (p.UseTemplate == kOptionOn) {
            const std::string tpl = TemplateFilePath(p);
            std::error_code ignored;
            if (!fs::is_regular_file(tpl, ignored)) {
                state.log(kLogNotice, csvTexts().text(kTextNoTemplateFile));
            } else {
                // Adding with a file name makes a new book based on that file, so the template
                // itself is not changed.
                created = object(books, "Add", {Variant(tpl)});
                // One visible sheet needs no work. Otherwise the surplus is deleted, and if no
                // sheet is visible, the book is dropped and a plain one is used.
                if (sheetCount(app) != 1 || !flag(call(sheet(app, 1), "Visible"))) {
                    if (!KeepFirstVisibleSheet(state)) {
                        closeBook(created, false);
                        created.reset();
                    }
                }
            }
        }
        if (!created) created = object(books, "Add");
        clearRange(state, sheet(app, 1));
        // Saving has its own handler so that the log names the path that could not be written.
        try {
            call(created, "SaveAs", {}, {{"FileName", Variant(bookPath)}});
        } catch (const RunTimeError& error) {
            state.log(kLogError, csvTexts().text(kTextBookNotSaved) + bookPath +
                                     ")  ERR No = " + std::to_string(error.number));
            quitApplication(state);
            return false;
        }
        closeBook(created, false);
        return true;
    } catch (const RunTimeError& error) {
        logError(state, error);
        quitApplication(state);
        return false;
    }
}

// Deletes hidden sheets from the front until the first is visible, then everything behind it. With
// hidden, hidden, visible, visible, two go in the loop, the third stays and the fourth goes
// afterwards.
bool KeepFirstVisibleSheet(CsvActionState& state) {
    const DispatchPtr app = state.ExcelApplication;
    try {
        put(app, "DisplayAlerts", Variant(false));
        const int32_t count = sheetCount(app);
        for (int32_t i = 1; i <= count; ++i) {
            const DispatchPtr first = sheet(app, 1);
            if (flag(call(first, "Visible"))) break;
            // The last remaining sheet is hidden too; it is not deleted, and the caller discards
            // the book.
            if (i == count) {
                state.log(kLogNotice, csvTexts().text(kTextNoVisibleSheet));
                return false;
            }
            call(first, "Delete");
        }
        // The number to delete is fixed beforehand. Position 2 is right each time, because later
        // sheets move up after a deletion.
        for (int32_t rest = sheetCount(app) - 1; rest > 0; --rest) call(sheet(app, 2), "Delete");
        return true;
    } catch (const RunTimeError& error) {
        logError(state, error);
        return false;
    }
}

// Adds the sheet that takes the appended data: an empty one without a template, otherwise a copy
// of the template's sheet or, failing that file, of a sheet in the book. It ends up last, visible,
// active and with the write range cleared.
bool PrepareAppendSheet(CsvActionState& state) {
    const CsvActionParameter& p = state.Parameter;
    const DispatchPtr app = state.ExcelApplication;
    try {
        bool result = true;
        if (p.UseTemplate == 0) {
            call(object(app, "Worksheets"), "Add", {}, {{"After", Variant(lastSheet(app))}});
        } else {
            std::string name;
            bool copied = false;
            if (!p.TemplateFile.empty()) {
                name = NextSheetName(state);
                const int16_t copy = CopyTemplateSheet(state, name);
                if (copy == kCopyFailed) return false;
                copied = copy == kCopyDone;
            }
            // A missing template file is no failure: the book's own sheet is copied instead.
            if (!copied) result = CopyBaseSheet(state, name);
        }
        if (result) {
            const DispatchPtr last = lastSheet(app);
            put(last, "Visible", Variant(true));
            call(last, "Activate");
            clearRange(state, last);
        }
        return result;
    } catch (const RunTimeError& error) {
        logError(state, error);
        return false;
    }
}

// Learns the name the application would give next by adding a sheet, reading its name and deleting
// it. The copied sheet can then carry that name instead of the template's.
std::string NextSheetName(CsvActionState& state) {
    const DispatchPtr app = state.ExcelApplication;
    std::string name;
    try {
        put(app, "DisplayAlerts", Variant(false));
        call(object(app, "Worksheets"), "Add", {}, {{"After", Variant(lastSheet(app))}});
        const DispatchPtr added = lastSheet(app);
        name = text(call(added, "Name"));
        call(added, "Delete");
    } catch (const RunTimeError& error) {
        logError(state, error);
    }
    return name;
}

int16_t CopyTemplateSheet(CsvActionState& state, const std::string& name) {
    const DispatchPtr app = state.ExcelApplication;
    const std::string tpl = TemplateFilePath(state.Parameter);
    DispatchPtr out;
    DispatchPtr templ;
    try {
        std::error_code ignored;
        if (!fs::is_regular_file(tpl, ignored)) {
            state.log(kLogNotice, csvTexts().text(kTextNoTemplateFile));
            return kCopyTemplateMissing;
        }
        put(app, "DisplayAlerts", Variant(false));
        // Taken before the template is opened: the output book is number 1, and the template
        // becomes number 2.
        out = book(app, Variant(int32_t{1}));
        call(object(app, "Workbooks"), "Open", {Variant(tpl)});
        templ = book(app, Variant(int32_t{2}));
    } catch (const RunTimeError& error) {
        logError(state, error);
        return kCopyFailed;
    }
    const auto closeTemplate = [&] {
        call(templ, "Close", {},
             {{"savechanges", Variant(false)}, {"RouteWorkbook", Variant(false)}});
    };
    try {
        const int32_t count = sheetCount(templ);
        int32_t visible = 0;
        for (int32_t i = 1; i <= count && visible == 0; ++i)
            if (flag(call(sheet(templ, i), "Visible"))) visible = i;
        if (visible == 0) {
            closeTemplate();
            return kCopyFailed;
        }
        // The target is named through out, since opening the template makes that the active book
        // and the application's own sheets would be the template's.
        call(sheet(templ, visible), "Copy", {}, {{"After", Variant(lastSheet(out))}});
        closeTemplate();
        // An empty templ tells the handler below that the template is closed, so a failing rename
        // of the sheet does not close it twice.
        templ.reset();
        call(out, "Activate");
        put(lastSheet(out), "Name", Variant(name));
        return kCopyDone;
    } catch (const RunTimeError&) {
        if (templ) {
            try {
                closeTemplate();
            } catch (const RunTimeError&) {
            }
        }
        return kCopyFailed;
    }
}

bool CopyBaseSheet(CsvActionState& state, const std::string& name) {
    const DispatchPtr app = state.ExcelApplication;
    try {
        const DispatchPtr first = sheet(app, 1);
        // A first sheet with the base name serves as the pattern for new sheets; otherwise the
        // last sheet does.
        if (automation::sameName(text(call(first, "Name")), kBaseSheetName)) {
            call(first, "Copy", {}, {{"After", Variant(lastSheet(app))}});
        } else {
            const int32_t k = sheetCount(app);
            const DispatchPtr last = sheet(app, k);
            const bool hidden = !flag(call(last, "Visible"));
            // The copy takes over the visibility of its source, so a hidden sheet is shown for the
            // copying and hidden again. With k = 3 the source stays at 3 and the copy is at 4.
            if (hidden) put(last, "Visible", Variant(true));
            call(last, "Copy", {}, {{"After", Variant(last)}});
            if (hidden) put(sheet(app, k), "Visible", Variant(false));
        }
        const DispatchPtr copy = lastSheet(app);
        // The copy brings the source's data along, so the write range is emptied before new rows
        // come in.
        clearRange(state, copy);
        put(copy, "Name", Variant(name));
        return true;
    } catch (const RunTimeError& error) {
        logError(state, error);
        return false;
    }
}

}  // namespace actions::csv
