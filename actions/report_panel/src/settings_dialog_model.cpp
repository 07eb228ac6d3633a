// The Settings dialog's logic.
#include "report_panel/settings_dialog_model.h"

#include "report_panel/panel_texts.h"
#include "report_panel/provider_wizard_driver.h"

#include "platform/message_box.h"

namespace report_panel {

namespace {

using automation::FAILED;
using automation::HRESULT;

void showAutomationFailure(HRESULT hr, const CProviderWizardDriver& editor) {
    PanelMessageBox(AutomationFailureText(hr, editor.error()), platform::MB_TOPMOST);
}

// Replaces the first "%s" by plain text search, not by printf formatting, so a percent sign inside
// the name stays as it is. A text without "%s" is returned unchanged.
std::string formatAskDelete(const std::string& name) {
    std::string text = panelText(kTextAskDelete);
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Hides the dialog while a child runs and shows it again afterwards.
class HiddenWhile {
public:
    // The view may be null; then neither hiding nor showing takes place.
    explicit HiddenWhile(ISettingsDialogView* view) : m_view(view) {
        if (m_view != nullptr) m_view->HideDialog();
    }
    ~HiddenWhile() {
        if (m_view != nullptr) m_view->ShowDialog();
    }
    // A copy would show the dialog again when it is destroyed, while the child may still be
    // running.
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    ISettingsDialogView* m_view;
};

}  // namespace

CSettingsDialogModel::CSettingsDialogModel() = default;

// Groups from the caller wait in a list of their own until the file has been read, so
// MergeCallerGroups can tell which of them the file lacks.
void CSettingsDialogModel::AddGroupData(const std::string& name, bool fromCaller) {
    (fromCaller ? m_callerGroups : m_data.groups).AddUnique(CNameEntry{name});
}

void CSettingsDialogModel::AddWorkSheetData(const std::string& name) {
    m_worksheets.AddUnique(CNameEntry{name});
}

// Having no path is accepted and the dialog starts with the data it has. Other read failures are
// shown and stop the start before the caller's groups are merged.
bool CSettingsDialogModel::Initialise() {
    const SettingsFileResult read = ReadTemporaryFile(m_path, m_data, m_sheetExists);
    if (!read.ok() && read.status != SettingsFileStatus::NoPath) {
        PanelMessageBox(read.message(), platform::MB_OK);
        return false;
    }
    MergeCallerGroups();
    SelectRow(-1);
    return true;
}

// Only a group new to the file gets a command line. A group the file already lists is passed over
// even if it has no line, so a line the user deleted earlier does not come back with the next
// start. A new group whose name already has a line gets no second one.
void CSettingsDialogModel::MergeCallerGroups() {
    const bool autoRegister = m_data.autoRegister;
    for (const CNameEntry& group : m_callerGroups) {
        if (!m_data.groups.AddUnique(group)) continue;
        if (m_data.commandLines.Contains(group.name)) continue;
        auto line = std::make_shared<CCommandLineEntry>();
        line->name = group.name;
        line->command = group.name;
        m_data.commandLines.Add(line);
        if (autoRegister) AutoRegister(line);
    }
}

// Takes the first free cell, going through each row from left to right before the next. With three
// columns, row 0 full and one cell taken in row 1, the line goes to column 1, row 1. If the grid
// is full it returns false and the line stays in the list without a cell.
bool CSettingsDialogModel::AutoRegister(const CommandLinePtr& line) {
    CPanelGrid& grid = m_data.grid;
    for (int row = 0; row < grid.rows(); ++row)
        for (int column = 0; column < grid.columns(); ++column)
            if (!grid.At(column, row)) {
                grid.Set(column, row, line);
                return true;
            }
    return false;
}

std::array<std::string, 4> CSettingsDialogModel::RowTexts(int row) const {
    const CommandLinePtr line = m_data.commandLines.GetAt(row);
    if (!line) return {};
    return {line->name, line->command, line->providerName, line->comment};
}

// Turns a row outside the list into -1, the mark for no selection, so callers may pass a row that
// has just ceased to exist.
void CSettingsDialogModel::SelectRow(int row) {
    m_selected = row >= 0 && row < rowCount() ? row : -1;
}

// The button text follows the two branches of Wizard: settings for a line that has a provider
// sheet, the wizard for one without, or for no selection.
std::string CSettingsDialogModel::wizardText() const {
    const CommandLinePtr line = selectedLine();
    return panelText(line && !line->providerName.empty() ? kTextDistributorSettings : kTextWizard);
}

// Apart from the line, which is shared, and the copied action name, the arguments point into this
// model and at the caller's working grid. Both must outlive the dialog that uses them.
ProcessDialogArgs CSettingsDialogModel::processArgs(const CommandLinePtr& line, CPanelGrid& working,
                                                    bool isNew) {
    ProcessDialogArgs args;
    args.line = line;
    args.lines = &m_data.commandLines;
    args.workingLayout = &working;
    args.layout = &m_data.grid;
    args.groups = &m_data.groups;
    args.providerSheets = &m_data.providerSheets;
    args.worksheets = &m_worksheets;
    args.actionName = m_data.actionName;
    args.isNew = isNew;
    return args;
}

void CSettingsDialogModel::AddCommand() {
    auto line = std::make_shared<CCommandLineEntry>();
    // The dialog gets a copy of the grid, which replaces the real one only when the dialog is
    // accepted.
    CPanelGrid working = m_data.grid;
    CProcessDialogModel dialog(processArgs(line, working, true));
    bool accepted = false;
    {
        // The inner scope ends the hiding before the result is applied, also when the dialog was
        // cancelled.
        HiddenWhile hidden(m_view);
        accepted = m_view != nullptr && m_view->RunProcessDialog(dialog);
    }
    if (!accepted) return;  // the new line goes, and with it every cell that named it
    m_data.grid = working;
    // With a selection the new line goes in above it. If row 2 is selected, the new line becomes
    // row 2 and the selected one row 3. Without a selection it goes to the end.
    if (m_selected >= 0) {
        m_data.commandLines.InsertAt(m_selected, line);
        ++m_selected;  // the selected row moves down with its line
    } else {
        m_data.commandLines.Add(line);
    }
    // Must follow the grid assignment above; a cell set earlier would be overwritten by the
    // working copy.
    if (m_data.autoRegister) AutoRegister(line);
}

// On acceptance the sheets made during the dialog lose their mark and so stay. On cancel the
// sheets still marked are deleted in the editor and dropped from the list, while the working grid
// is simply discarded.
void CSettingsDialogModel::EditCommand() {
    const CommandLinePtr line = selectedLine();
    if (!line) return;
    CPanelGrid working = m_data.grid;
    CProcessDialogModel dialog(processArgs(line, working, false));
    HiddenWhile hidden(m_view);
    if (m_view != nullptr && m_view->RunProcessDialog(dialog)) {
        m_data.grid = working;
        ClearProviderFlags(kMadeInCommandLineDialog);
    } else {
        DeleteFlaggedProviderSheets(kMadeInCommandLineDialog);
    }
}

void CSettingsDialogModel::DeleteCommand() {
    const CommandLinePtr line = selectedLine();
    if (!line) return;
    if (PanelMessageBox(formatAskDelete(line->name), platform::MB_YESNO | platform::MB_TOPMOST) !=
        platform::IDYES)
        return;
    // Goes over the largest grid, not just its current size, since a cell outside the current size
    // may also hold the line. A cell left behind would keep the deleted line alive through its
    // shared pointer.
    for (int row = 0; row < CPanelGrid::kMaxRows; ++row)
        for (int column = 0; column < CPanelGrid::kMaxColumns; ++column)
            if (m_data.grid.At(column, row) == line) m_data.grid.Set(column, row, nullptr);
    const int deleted = m_selected;
    m_data.commandLines.RemoveAt(deleted);
    // Selects the line above: after deleting row 3, row 2. After deleting row 0 the next line has
    // become row 0 and is selected; if none is left, SelectRow turns 0 into -1.
    SelectRow(deleted > 0 ? deleted - 1 : 0);
}

// A line without a provider sheet gets one from the wizard, and a line with one has that sheet
// edited. The action name is passed first in both cases, and a failed call ends the method with
// its error shown.
void CSettingsDialogModel::Wizard() {
    const CommandLinePtr line = selectedLine();
    if (!line) return;
    CProviderWizardDriver editor;
    if (FAILED(editor.Create())) {
        PanelMessageBoxRes(kTextNoProviderWizard, platform::MB_TOPMOST);
        return;
    }
    // Declared after the editor object, so on each return the dialog is shown again before the
    // editor object is destroyed.
    HiddenWhile hidden(m_view);
    HRESULT hr = editor.SetActionName(m_data.actionName);
    if (FAILED(hr)) return showAutomationFailure(hr, editor);
    if (line->providerName.empty()) {
        std::string sheet;
        if (hr = editor.ProviderWizardStart(&sheet); FAILED(hr)) return showAutomationFailure(hr, editor);
        // No sheet came out of the wizard, so the line and the sheet list stay as they are.
        if (sheet.empty()) return;
        int32_t answer = 0;
        if (hr = editor.SetCommandStyring(line->command, sheet, &answer); FAILED(hr))
            return showAutomationFailure(hr, editor);
        CProviderSheetEntry entry;
        entry.name = sheet;
        entry.flags = kMadeInCommandLineDialog | kMadeInSettingsDialog | kMadeInTemplateEditor |
                      kMadeInSettingsForm;
        m_data.providerSheets.AddUnique(std::move(entry));
        line->providerName = sheet;
        // Without this mark, cancelling a later command line dialog does not delete the sheet. The
        // Settings mark stays until Ok, so Cancel of this dialog still deletes it.
        ClearProviderFlags(kMadeInCommandLineDialog);
        return;
    }
    int32_t answer = 0;
    if (hr = editor.CreateProviderSheetDlg(line->providerName, &answer); FAILED(hr))
        return showAutomationFailure(hr, editor);
    if (answer != 0) return;  // cancelled, or the editor's own message (no document)
    std::string edited;
    if (hr = editor.GetEditedNewPvdSheetName(&edited); FAILED(hr))
        return showAutomationFailure(hr, editor);
    // A copy: renaming changes the line's own name too.
    if (const std::string old = line->providerName; edited != old) renameProviderSheet(old, edited);
}

// Several command lines may share one sheet, so all of them are changed, along with the sheet
// entries; otherwise a line would name a sheet that no longer exists.
void CSettingsDialogModel::renameProviderSheet(const std::string& from, const std::string& to) {
    for (int i = 0; i < m_data.commandLines.count(); ++i) {
        const CommandLinePtr line = m_data.commandLines.GetAt(i);
        if (line->providerName == from) line->providerName = to;
    }
    for (int i = 0; i < m_data.providerSheets.count(); ++i)
        if (CProviderSheetEntry* entry = m_data.providerSheets.GetAt(i); entry->name == from)
            entry->name = to;
    for (int i = 0; i < m_worksheets.count(); ++i)
        if (CNameEntry* sheet = m_worksheets.GetAt(i); sheet->name == from) {
            // The first match ends the search, as AddWorkSheetData enters a name once.
            sheet->name = to;
            break;
        }
}

// The panel works on the grid itself, not on a copy as the command line dialogs do, so there is
// nothing to take over afterwards but its position.
void CSettingsDialogModel::PanelLayout() {
    CPanelLayoutModel panel(&m_data.commandLines, nullptr, &m_data.grid, m_data.actionName,
                            PanelMode::ArrangeMode);
    panel.SetPanelPosition(m_data.panelX, m_data.panelY);
    HiddenWhile hidden(m_view);
    if (m_view != nullptr) m_view->RunPanel(panel);
    const PanelPoint at = panel.GetPanelPosition();
    m_data.panelX = at.x;
    m_data.panelY = at.y;
}

void CSettingsDialogModel::SetAutoRegister(bool on) {
    m_data.autoRegister = on;
    SelectRow(-1);
}

// The file is written without the Settings mark, but the entries in memory lose it only after the
// write succeeded. If it fails, the dialog stays open and a later Cancel can still find and delete
// the sheets made in it.
bool CSettingsDialogModel::Ok() {
    const SettingsFileResult written = WriteTemporaryFile(m_path, m_data, kMadeInSettingsDialog);
    if (!written.ok()) {
        PanelMessageBox(written.message(), platform::MB_OK);
        return false;
    }
    ClearProviderFlags(kMadeInSettingsDialog);
    m_result = kSettingsWritten;
    return true;
}

void CSettingsDialogModel::Cancel() {
    DeleteFlaggedProviderSheets(kMadeInSettingsDialog);
}

// The panel receives the size and the texts of the filled cells, not the lines themselves. Unlike
// PanelLayout, this hides the dialog without showing it again.
void CSettingsDialogModel::RunActionMode() {
    CPanelLayoutModel panel(m_data.actionName);
    panel.SetPanelPosition(m_data.panelX, m_data.panelY);
    panel.SetRuntimeGridSize(m_data.grid.columns(), m_data.grid.rows());
    for (int row = 0; row < m_data.grid.rows(); ++row)
        for (int column = 0; column < m_data.grid.columns(); ++column)
            if (const CommandLinePtr line = m_data.grid.At(column, row))
                panel.SetRuntimeCell(column, row, line->name, line->command, line->providerName);
    if (m_view != nullptr) {
        m_view->HideDialog();
        m_view->RunPanel(panel);
    }
}

// Removes the given bits and keeps the rest: flags 7 with bits 2 become 5.
void CSettingsDialogModel::ClearProviderFlags(int32_t bits) {
    for (int i = 0; i < m_data.providerSheets.count(); ++i)
        m_data.providerSheets.GetAt(i)->flags &= ~bits;
}

void CSettingsDialogModel::DeleteFlaggedProviderSheets(int32_t bits) {
    CProviderWizardDriver editor;
    // Runs from the end, so removing an entry does not shift those still to be visited.
    for (int i = m_data.providerSheets.count() - 1; i >= 0; --i) {
        const CProviderSheetEntry* entry = m_data.providerSheets.GetAt(i);
        if ((entry->flags & bits) == 0) continue;
        // The editor is created at the first marked entry and then reused, so a list without
        // marked sheets does not start it. If it can't be created, the remaining entries stay in
        // the list with their marks.
        if (!editor.created() && FAILED(editor.Create())) {
            PanelMessageBoxRes(kTextNoProviderWizard, platform::MB_TOPMOST);
            return;
        }
        int32_t answer = 0;
        // The entry goes in every case: a sheet the editor does not hold (62110) is gone
        // already, and the editor's other errors are shown here.
        if (const HRESULT hr = editor.DeleteProviderSheet(entry->name, &answer); FAILED(hr))
            showAutomationFailure(hr, editor);
        m_data.providerSheets.RemoveAt(i);
    }
    editor.Release();
}

}  // namespace report_panel
