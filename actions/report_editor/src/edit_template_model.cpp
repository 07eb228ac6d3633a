// DialogEditTemplate's logic: start-up, the check timer, the commands and the end.
#include "report_editor/edit_template_model.h"

#include "report_editor/command_line.h"
#include "report_editor/editor_support.h"
#include "report_editor/editor_texts.h"
#include "report_editor/settings_dialog.h"

#include "report/error_model.h"
#include "report/panel_library.h"
#include "report/routines.h"

#include "spreadsheet/area_carrier.h"

#include <filesystem>

#include <unistd.h>

namespace report_editor {

using report::CatchError;
using report::ClearLatchedError;
using report::kLogError;
using report::runStep;
using report::ShowPendingError;

namespace {

constexpr const char* kCarrierNamePrefix = "RangeSelectInfo";

// A carrier name that no shape of the sheet has yet.
std::string uniqueCarrierName(const spreadsheet::Worksheet& sheet) {
    // Numbers are tried from 1 and the first free one wins: with 1 and 3 taken the answer ends in
    // 2, so gaps left by deleted areas are used again.
    for (int32_t n = 1;; ++n) {
        const std::string name = kCarrierNamePrefix + std::to_string(n);
        if (!sheet.shape(name).ok()) return name;
    }
}

}  // namespace

DialogEditTemplateModel::DialogEditTemplateModel(std::vector<std::string> arguments,
                                                 EditTemplateOptions options)
    : m_arguments(std::move(arguments)), m_options(std::move(options)) {}

DialogEditTemplateModel::~DialogEditTemplateModel() { Terminate(); }

void DialogEditTemplateModel::Initialize() {
    // StartUp.
    ClearLatchedError();
    m_templatePath = GetCommandLineValue(kKeyFile, m_arguments);
    m_actionName = GetCommandLineValue(kKeyAction, m_arguments);
    m_temporaryFile = GetCommandLineValue(kKeyTemp, m_arguments);
    report::SetCurrentActionName(m_actionName);
    // When the start fails, m_context.app is null, so CheckExcel finds no living office, sets
    // m_forcedClose and closes the window. The null test below then ends the start-up before any
    // settings are loaded.
    if (!StartExcel()) CheckExcel();
    ShowPendingError();
    if (m_context.app.isNull()) {
        report::ClearPendingError();
        CloseWindow();
        return;
    }
    m_settings = std::make_unique<report::c_TemporaryData>();
    m_settings->LoadFromFile(m_temporaryFile);
    SetupAreaColumns();
    RefreshAreas();
    m_context.closing = false;
    m_forcedClose = false;
    m_firstTick = true;
    // Both counts go back to zero after the first fill, so the first Tick of a book with two areas
    // sees 2 against 0 and builds the list again. A book without areas skips that work.
    m_lastAreaCount = 0;
    m_context.FoundAreaCount = 0;
    if (m_options.visibleOffice) m_context.app.setVisible(true);
    ShowWindow(true);
    m_timerOn = true;
    report::ClearPendingError();
}

bool DialogEditTemplateModel::StartExcel() {
    m_context.app = spreadsheet::Application::create();
    // The office may show dialogs of its own while a call waits for it: no call may end it.
    m_context.app.setCallTimeout(m_options.officeCallTimeout);
    const bool started = runStep([&] {
        // Making the office visible takes the place of the plain start; just one of the two calls
        // is made.
        check(m_options.visibleOffice ? m_context.app.setVisible(true) : m_context.app.start());
    });
    if (!started) {
        m_context.app = {};
        CatchError(kStartCode, kLogError, kStartMessage);
        return false;
    }
    // m_templatePath is passed by reference and comes back trimmed and with its extension added,
    // so later readers see the path that was really tried.
    m_context.templateBook = OpenTemplateBook(m_context, m_templatePath);
    // A null book or a book without a usable sheet undoes the start: the office quits and both
    // handles are emptied, which is how Initialize recognizes the failure.
    if (m_context.templateBook.isNull() || !ActivateFirstSheet()) {
        m_context.app.quit();
        m_context.app = {};
        m_context.templateBook = {};
        CatchError(kStartCode, kLogError, kStartMessage);
        return false;
    }
    CatchError(kStartCode, kLogError, kStartMessage);
    return true;
}

// The answer says whether there is a sheet, not whether it was activated. A failed activation
// stays pending for the CatchError in StartExcel, and the start still goes on.
bool DialogEditTemplateModel::ActivateFirstSheet() {
    spreadsheet::Worksheet sheet = GetFirstSheet(m_context);
    if (sheet.isNull()) return false;
    runStep([&] { check(sheet.activate()); });
    return true;
}

// More than a query: when the office is gone it also closes the editor's window and marks the
// close as forced, so callers need only return on false.
bool DialogEditTemplateModel::CheckExcel() {
    if (IsExcelAlive(m_context)) return true;
    m_forcedClose = true;
    CloseWindow();
    return false;
}

// The flags change before the window is hidden, so code reached through the m_showWindow callback
// already sees the editor as closed with its timer off.
void DialogEditTemplateModel::CloseWindow() {
    m_timerOn = false;
    m_closed = true;
    ShowWindow(false);
    // An office left without the template (its window closed by the user) ends with the editor;
    // nothing is saved.
    if (!m_context.app.isNull() && m_context.app.running()) m_context.app.quit();
}

void DialogEditTemplateModel::ShowWindow(bool show) {
    m_windowHidden = !show;
    if (m_showWindow) m_showWindow(show);
}

void DialogEditTemplateModel::Tick() {
    ClearLatchedError();
    // The order matters: CheckExcel comes last because it closes the window as a side effect,
    // which must not happen again for an editor that is already closed.
    if (m_closed || m_context.templateBook.isNull() || !CheckExcel()) return;
    // The timer stays off while the areas are checked and counted, and comes on again at the end.
    // The early return above leaves it as it was.
    m_timerOn = false;
    // The controls look at their carriers first: moves and resizes snap before the count.
    if (!m_context.closing) {
        for (const CellSelectorRef& area : m_context.areas.areas()) area->CheckCarrier();
    }
    const int32_t count = CountAreasInBook(m_context, m_context.templateBook);
    // With three areas counted, remembered and found, nothing is rebuilt; a fourth pasted into the
    // book gives 4 against 3 and starts a refresh. The second comparison catches a rebuild that
    // broke off: 2 found against 3 remembered makes the next tick try again. m_modified forces one
    // refresh even when the counts agree.
    if (count != m_lastAreaCount || m_lastAreaCount != m_context.FoundAreaCount || m_modified) {
        m_modified = false;
        m_lastAreaCount = count;
        RefreshAreas();
    }
    if (m_firstTick) {
        // Changes made while opening do not count as unsaved.
        m_context.templateBook.setSaved(true);
        m_firstTick = false;
    }
    ++m_listVersion;  // the areas' events may have rewritten row texts
    m_timerOn = true;
}

// The rebuild drops the collection's selectors and creates new ones, so an area reference taken
// before this call no longer belongs to the list.
void DialogEditTemplateModel::RefreshAreas() {
    if (m_context.closing) return;
    if (!m_context.templateBook.isNull()) {
        RebuildAreas(m_context, kAreaProgId, m_context.templateBook);
        FillAreaList();
    }
    CatchError(kRefreshCode, kLogError, kRefreshMessage);
}

void DialogEditTemplateModel::FillAreaList() {
    runStep([&] {
        while (!m_rows.empty()) m_rows.pop_back();
        // Rows are added in the order of the collection, so a row's index is also the position
        // that Item expects when the list is clicked.
        for (int32_t i = 1; i <= m_context.areas.Count(); ++i) {
            CellSelectorRef area = m_context.areas.Item(i);
            report::requireObject(area.get());
            // The area receives its row, which is shared with m_rows, and can rewrite the texts
            // later without a new fill.
            area->ListRow(AddAreaRow(area));
        }
    });
    // m_listFills rises with complete refills only, while m_listVersion also rises when row texts
    // may have changed.
    ++m_listFills;
    ++m_listVersion;
    CatchError(kFillListCode, kLogError, kRefreshMessage);
}

AreaListRowRef DialogEditTemplateModel::AddAreaRow(const CellSelectorRef& area) {
    auto row = std::make_shared<AreaListRow>();
    runStep([&] {
        row->texts[0] = area->SheetName();
        m_rows.push_back(row);
        // Taken after the push, so the first row gets index 1 and matches Item(1).
        row->index = static_cast<int32_t>(m_rows.size());
        FillAreaRow(row.get(), *area);
    });
    CatchError(kFillListCode, kLogError, kAddRowMessage);
    // The row is returned even if filling it failed; it is never null, and the failure has already
    // gone through CatchError.
    return row;
}

void DialogEditTemplateModel::SetupAreaColumns() {
    m_modified = false;
    // The eight columns are the form's; the rows start empty.
    m_rows.clear();
    ++m_listVersion;
}

void DialogEditTemplateModel::BringOfficeToFront() {
    if (!m_context.app.isNull()) m_context.app.bringToFront();
}

void DialogEditTemplateModel::AddArea() {
    if (m_closed || !CheckExcel()) return;
    ClearLatchedError();
    // The work sits in a lambda so that each early return still reaches the error handling and the
    // display of the office after it.
    [&] {
        spreadsheet::Worksheet sheet = GetSheet(m_context, "");
        if (sheet.isNull()) return;
        size_t before = 0;
        spreadsheet::Shape shape;
        runStep([&] {
            // The number of carriers before the insertion is the yardstick for the check further
            // down that a control really arrived.
            before = take(spreadsheet::actionAreas(sheet)).size();
            spreadsheet::Range selection = take(m_context.app.selection());
            // Only the rows are cut; the column count is kept. The shortened range has to be
            // selected, because the insertion below reads the selection from the office again and
            // not from this variable.
            if (take(selection.rowCount()) > kAreaRowLimit) {
                report::ShowWarningBox(EditorText(kTextRowLimit));
                selection = take(selection.resize(kAreaRowLimit, take(selection.columnCount())));
                check(selection.select());
            }
            // The control goes in over the selection as it stands now.
            shape = take(spreadsheet::addActionArea(sheet, take(m_context.app.selection()),
                                                    uniqueCarrierName(sheet), ""));
        });
        size_t after = 0;
        runStep([&] { after = take(spreadsheet::actionAreas(sheet)).size(); });
        // Success needs all three: no pending error, more carriers than before (say 3 after 2) and
        // a shape to work with. Otherwise the insertion code is latched and no selector is
        // created.
        if (report::GetPendingError().number != 0 || after <= before || shape.isNull()) {
            report::LatchError(kInsertCode);
            return;
        }
        CellSelectorRef area = c_CellSelector::create();
        spreadsheet::Workbook book;
        runStep([&] { book = take(m_context.app.activeWorkbook()); });
        area->Attach(spreadsheet::actionAreaObject(m_context.app, shape), book, sheet, shape);
        area->DataChange();
        // The new area is not put into m_context.areas here. This flag makes the next Tick rebuild
        // the collection and the list, which brings it in.
        m_modified = true;
        // Selecting and activating are separate steps, so a failure in either does not keep the
        // properties from being shown.
        runStep([&] { check(shape.select()); });
        runStep([&] { check(sheet.activate()); });
        BringOfficeToFront();
        area->ShowProperties();
    }();
    CatchError(kInsertCode, kLogError, kInsertMessage);
    ShowPendingError();
    if (m_options.visibleOffice && !m_context.app.isNull()) m_context.app.setVisible(true);
}

void DialogEditTemplateModel::Settings() {
    // No tick may rebuild the areas while the dialog is being filled from them or is open; each
    // way out of this method turns the timer on again.
    m_timerOn = false;
    ShowPendingError();
    if (!report::LoadPanelLibrary(m_hPanelLibrary)) {
        CatchError(report::kPanelLoadCode, kLogError, report::kPanelLoadMessage);
        ShowPendingError();
        m_timerOn = true;
        return;
    }
    runStep([&] {
        // The file is cut down to the groups still in use and written back before the dialog
        // opens, because the dialog is given the file's path and not this object.
        m_settings->LoadFromFile(m_temporaryFile);
        KeepUsedGroups(*m_settings, m_context.areas);
        m_settings->SaveToFile(m_temporaryFile);
    });
    runStep([&] {
        SettingsDialog dialog(m_hPanelLibrary);
        dialog.Create();
        for (int32_t i = 1; i <= m_context.areas.Count(); ++i) {
            if (CellSelectorRef area = m_context.areas.Item(i)) dialog.AddGroupData(area->GroupName());
            ShowPendingError();
        }
        dialog.SetActionName(m_actionName);
        dialog.SetTemporaryFile(m_temporaryFile);
        // A nested step: if the sheet names cannot be read, the dialog still opens, with the names
        // gathered up to that point.
        runStep([&] {
            const int32_t sheets = take(m_context.templateBook.worksheetCount());
            for (int32_t i = 1; i <= sheets; ++i)
                dialog.AddWorkSheetData(take(take(m_context.templateBook.worksheet(i)).name()));
        });
        // The editor's window is hidden while the modal dialog runs and comes back when DoModal
        // returns.
        ShowWindow(false);
        dialog.DoModal();
        ShowWindow(true);
    });
    report::ClearPendingError();
    ShowPendingError();
    m_timerOn = true;
}

void DialogEditTemplateModel::Ok() {
    if (m_closed) return;
    ClearLatchedError();
    auto writeSettings = [&] {
        runStep([&] {
            m_settings->LoadFromFile(m_temporaryFile);
            KeepUsedGroups(*m_settings, m_context.areas);
            // After OK the provider sheets made in this session are meant to stay. Without their
            // flag, a later clean-up by flag passes them over.
            m_settings->ClearProviderFlags(kEditorProviderFlag);
            m_settings->SaveToFile(m_temporaryFile);
        });
    };
    // With the office gone there is no book left to save, but the settings are still written.
    // CheckExcel has closed the window by then.
    if (!CheckExcel()) {
        writeSettings();
    } else {
        // Areas hidden through the display switch are shown again before saving, so they are not
        // stored hidden in the book.
        ShowAllAreas(m_context, true);
        bool saved = true;
        runStep([&] {
            const int32_t books = take(m_context.app.workbookCount());
            for (int32_t i = 1; i <= books; ++i) {
                // Every open workbook is saved, not just the template, each in its own step: if
                // the second of three fails, the third is still saved, but the result counts as
                // failed.
                if (!runStep([&] { check(take(m_context.app.workbook(i)).save()); })) saved = false;
            }
        });
        // A failed save keeps the office, the window and the settings file as they are: quitting
        // now would lose the edits, and a Cancel after it still finds the provider sheets made
        // here by their flag.
        if (saved && report::GetPendingError().number == 0) {
            writeSettings();
            BringOfficeToFront();
            // Set before the quit so that the area functions, which test it first, make no more
            // calls to an office that is ending. The window is not closed here; a later Tick finds
            // the office gone and does it through CheckExcel.
            m_context.closing = true;
            runStep([&] { check(m_context.app.quit()); });
        }
    }
    CatchError(kSaveCode, kLogError, kSaveMessage);
    ShowPendingError();
}

void DialogEditTemplateModel::Cancel() {
    BringOfficeToFront();
    QuitWithoutSaving();
    report::ClearPendingError();
}

// True lets the window close at once. Otherwise the request only starts the quit and answers
// false; the window closes when a later check finds the office gone, and the forced flag then lets
// the next request through.
bool DialogEditTemplateModel::QueryClose() {
    if (m_forcedClose || m_closed) {
        ShowWindow(false);
        return true;
    }
    QuitWithoutSaving();
    return false;
}

void DialogEditTemplateModel::QuitWithoutSaving() {
    // CheckExcel may close the window itself; in that case the provider sheets and the temporary
    // file are left alone.
    if (m_closed || !CheckExcel()) return;
    m_context.closing = true;
    runStep([&] { check(m_context.app.quit()); });
    // Code 1 first: the failures below are logged where they happen and show nothing.
    report::LatchError(report::kAlreadyReported);
    runStep([&] {
        // A fresh record is read from the file, so the deletion follows the flags stored on disk
        // and not what m_settings holds in memory.
        report::c_TemporaryData record;
        record.LoadFromFile(m_temporaryFile);
        record.DeleteFlaggedProviderSheets(kEditorProviderFlag,
                                           [this](const std::string& sheet) {
                                               return DeleteProviderSheet(sheet);
                                           });
        // Runs after the provider sheets are dealt with, since the file is the record of which
        // ones carry the flag.
        if (!m_temporaryFile.empty()) ::unlink(m_temporaryFile.c_str());
    });
    report::ClearPendingError();
}

bool DialogEditTemplateModel::DeleteProviderSheet(const std::string& sheet) {
    // A handler in the options replaces the library call completely, so the panel library is not
    // loaded in that case.
    if (m_options.deleteProviderSheet) return m_options.deleteProviderSheet(sheet);
    if (!report::LoadPanelLibrary(m_hPanelLibrary)) return false;
    auto remove = reinterpret_cast<DeleteProviderSheetFn>(
        platform::GetProcAddress(m_hPanelLibrary, "TolPrPnl_DeleteProviderSheet"));
    // A missing export counts as a failed deletion, the same as a zero answer from the function.
    return remove != nullptr && remove(sheet.c_str()) != 0;
}

void DialogEditTemplateModel::SetAreaDisplay(bool show) {
    // The wish is stored even when the editor is closed or the office gone; only its effect on the
    // areas depends on them.
    m_areaDisplay = show;
    ClearLatchedError();
    if (!m_closed && CheckExcel()) {
        ShowAllAreas(m_context, show);
        BringOfficeToFront();
        RefreshAreas();
    }
    ShowPendingError();
}

void DialogEditTemplateModel::ListItemClick(int32_t index) {
    ClearLatchedError();
    // An index outside the list gives null after Item has recorded a subscript error, so nothing
    // is shown in the sheet and the error handling below takes over.
    if (CellSelectorRef area = m_context.areas.Item(index)) area->ShowArea();
    CatchError(kUserModeCode, report::kLogWarning, kUserModeMessage);
    ShowPendingError();
}

void DialogEditTemplateModel::ListDoubleClick(int32_t index, int16_t button, int16_t shift) {
    ClearLatchedError();
    constexpr int16_t kLeftButton = 1;
    // Only a plain left double click on a row opens the properties. Index 0, a click beside the
    // rows, is stopped here before Item could raise an error.
    if (button == kLeftButton && shift == 0 && index >= 1) {
        if (CellSelectorRef area = m_context.areas.Item(index)) area->ShowProperties();
    }
    report::ClearPendingError();
    ++m_listVersion;
}

void DialogEditTemplateModel::Help(uint32_t topic) { report::ShowHelpTopic(topic); }

// Runs once, however often it is called; the destructor calls it too. Areas and rows go first
// because they refer to objects of the office, then the book, and the application last, after it
// has been told to quit.
void DialogEditTemplateModel::Terminate() {
    if (m_terminated) return;
    m_terminated = true;
    m_timerOn = false;
    m_closed = true;
    m_context.areas.Clear();
    m_rows.clear();
    m_context.templateBook = {};
    m_hPanelLibrary = nullptr;  // the library is not freed
    if (!m_context.app.isNull() && m_context.app.running()) m_context.app.quit();
    m_context.app = {};
}

}  // namespace report_editor
