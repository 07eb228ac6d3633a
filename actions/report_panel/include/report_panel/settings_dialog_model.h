// The Settings dialog's logic (dialog 2000): the action's command lines, groups, button layout,
// panel position and the provider sheets made while it is open; reading the temporary settings
// file at start and writing it on OK; adding, editing and deleting command lines; the editor's
// provider wizard; the panel layout; Cancel's deletion of the sheets this dialog made; and the
// action mode that shows the command panel instead of the dialog.
//
// The windows it opens (command line dialog, command panel) and its own hiding are the view's;
// message boxes go through PanelMessageBox; the editor's object is "Quillon.ProviderWizardServer".
#pragma once

#include "report_panel/command_lines.h"
#include "report_panel/panel_layout.h"
#include "report_panel/process_dialog_model.h"
#include "report_panel/settings_file.h"

#include <array>
#include <string>

namespace report_panel {

// Control ids of dialog 2000.
inline constexpr int kSettingsDialogId = 2000;
inline constexpr int kSettingsAddId = 2000;
inline constexpr int kSettingsDeleteId = 2001;
inline constexpr int kSettingsEditId = 2002;
inline constexpr int kSettingsUsePanelId = 2003;
inline constexpr int kSettingsPanelLayoutId = 2005;
inline constexpr int kSettingsListId = 2007;
inline constexpr int kSettingsHelpId = 2010;
inline constexpr int kSettingsAutoRegisterId = 2109;
inline constexpr int kSettingsWizardId = 2121;
inline constexpr int kDialogOkId = 1;
inline constexpr int kDialogCancelId = 2;

// How the controls follow a resize (the graph framework's layout flags).
inline constexpr uint32_t kLayoutStays = 0x305;
inline constexpr uint32_t kLayoutFollowsRight = 0x306;
inline constexpr uint32_t kLayoutGrows = 0x0F;
inline constexpr uint32_t kLayoutFollowsCorner = 0x30A;

// The export's results.
inline constexpr int32_t kSettingsWritten = 1;
inline constexpr int32_t kSettingsNotWritten = 2;

// What the model asks of its window.
class ISettingsDialogView {
public:
    virtual ~ISettingsDialogView() = default;
    virtual void HideDialog() = 0;
    virtual void ShowDialog() = 0;
    // Runs the command line dialog modally; true when it ended with OK.
    virtual bool RunProcessDialog(CProcessDialogModel& dialog) = 0;
    // Runs the command panel window modally (ArrangeMode, or RuntimeMode in action mode).
    virtual void RunPanel(CPanelLayoutModel& panel) = 0;
};

class CSettingsDialogModel {
public:
    CSettingsDialogModel();

    // ---- What the exports set before the dialog runs ----
    // From the caller (fromCaller) into the caller groups, else into the groups; once per name.
    void AddGroupData(const std::string& name, bool fromCaller);
    void AddWorkSheetData(const std::string& name);
    void SetActionName(const std::string& name) { m_data.actionName = name; }
    void SetProcessEditTemporary(const std::string& path) { m_path = path; }
    void SetActionMode(bool on) { m_actionMode = on; }
    bool actionMode() const { return m_actionMode; }
    const std::string& path() const { return m_path; }

    void setView(ISettingsDialogView* view) { m_view = view; }
    // The provider sheet check of the reader (TolEasy's published names unless replaced).
    void setSheetExists(SheetExistsFn fn) { m_sheetExists = std::move(fn); }

    // ---- Initialisation ----
    // Reads the file (nothing without a path) and merges the caller groups. False after a file
    // error, whose message has been shown: the dialog ends with IDCANCEL.
    bool Initialise();
    // Appends each caller group not yet among the groups, with a command line of that name when
    // none exists (auto-registered when the check box is on).
    void MergeCallerGroups();
    // Puts the command line into the first empty used cell, rows first; false when none is empty.
    bool AutoRegister(const CommandLinePtr& line);

    // ---- State the window shows ----
    SettingsFileData& data() { return m_data; }
    const SettingsFileData& data() const { return m_data; }
    const CNameList& callerGroups() const { return m_callerGroups; }
    const CNameList& worksheets() const { return m_worksheets; }
    int32_t result() const { return m_result; }
    int rowCount() const { return m_data.commandLines.count(); }
    // The four columns of a row: name, command, provider information name, comment.
    std::array<std::string, 4> RowTexts(int row) const;
    int selectedRow() const { return m_selected; }
    // Selects a row (-1 or a row outside the list: none); the Wizard button follows.
    void SelectRow(int row);
    bool wizardEnabled() const { return m_selected >= 0; }
    // String 45 "Wizard" for a line without a provider sheet, 46 "Distributor Settings" with one.
    std::string wizardText() const;
    // The Panel Layout button and the auto-register check box follow the use-panel check box.
    bool panelControlsEnabled() const { return m_data.usePanel; }

    // ---- Handlers ----
    void AddCommand();
    void EditCommand();
    void DeleteCommand();
    void Wizard();
    void PanelLayout();
    void SetUsePanel(bool on) { m_data.usePanel = on; }
    // Clicking the auto-register check box also deselects the row.
    void SetAutoRegister(bool on);
    // OK: writes the file with this dialog's flag (2) cleared, and clears it in memory once
    // written. True when written: the result is 1 and the dialog ends with IDOK; false after the
    // message: the dialog stays and nothing changed.
    bool Ok();
    // Cancel: deletes the sheets made while this dialog was open; the result stays 2.
    void Cancel();
    // Action mode's first tick: the command panel over the command lines runs in RuntimeMode
    // while the dialog is hidden; the dialog then ends with IDCANCEL.
    void RunActionMode();

    // Deletes, last to first, the provider sheets whose flags hold any of `bits` through the
    // editor and removes their entries; string 30 and nothing deleted when the editor's object
    // cannot be made. An editor's error is shown and the walk goes on.
    void DeleteFlaggedProviderSheets(int32_t bits);
    void ClearProviderFlags(int32_t bits);

private:
    // The command line dialog's arguments over this dialog's lists and a working layout.
    ProcessDialogArgs processArgs(const CommandLinePtr& line, CPanelGrid& working, bool isNew);
    CommandLinePtr selectedLine() const { return m_data.commandLines.GetAt(m_selected); }
    void renameProviderSheet(const std::string& from, const std::string& to);

    SettingsFileData m_data;
    CNameList m_callerGroups;
    CNameList m_worksheets;
    std::string m_path;
    bool m_actionMode = false;
    int32_t m_result = kSettingsNotWritten;
    int m_selected = -1;
    ISettingsDialogView* m_view = nullptr;
    SheetExistsFn m_sheetExists = SheetExistsThroughTolEasy;
};

}  // namespace report_panel
