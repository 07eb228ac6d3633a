// DialogEditTemplate without a display: LayoutForge's window as a plain class. It starts its own
// spreadsheet program on the template book, keeps the list of action areas in step with the book
// (the check timer's tick), inserts areas, runs the Settings dialog of the command-panel library,
// and ends by OK (save), Cancel or the loss of the office. The Qt form binds to it; tests drive it.
//
// Results for the report action: the TemporarySettingsFile (kept after OK, deleted after Cancel)
// and the saved template book. Every call runs on the window's thread.
#pragma once

#include "report_editor/area_list.h"
#include "report_editor/editor_context.h"
#include "report_editor/window_layout.h"

#include "report/temporary_data.h"

#include "platform/dynamic_library.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace report_editor {

inline constexpr int32_t kCheckIntervalMs = 500;
// Help topics of the controls (F1).
inline constexpr uint32_t kHelpInsert = 2001;
inline constexpr uint32_t kHelpDisplay = 2002;
inline constexpr uint32_t kHelpOk = 2003;
inline constexpr uint32_t kHelpCancel = 2004;
inline constexpr uint32_t kHelpSettings = 2005;
inline constexpr uint32_t kHelpList = 2006;
inline constexpr uint32_t kHelpHelp = 2007;

// Codes and log messages of the window's commands.
inline constexpr int32_t kInsertCode = 1002;
inline constexpr uint32_t kInsertMessage = 804;
inline constexpr int32_t kSaveCode = 1008;
inline constexpr uint32_t kSaveMessage = 805;
inline constexpr int32_t kRefreshCode = 1005;
inline constexpr int32_t kFillListCode = 1004;
inline constexpr uint32_t kRefreshMessage = 801;
inline constexpr uint32_t kAddRowMessage = 800;
// Provider sheets made while the template editor runs.
inline constexpr int16_t kEditorProviderFlag = report::kProviderFlagTemplateEditor;

// Deletes a provider sheet of the open project (Cancel); false when it could not.
using ProviderSheetDeleter = report::ProviderSheetDeleter;

struct EditTemplateOptions {
    // Show the office's windows (when a display exists); tests keep it headless.
    bool visibleOffice = false;
    // The call time-out of the office: a call may wait while the user answers the office's own
    // dialogs. 24 hours.
    std::chrono::milliseconds officeCallTimeout{86400000};
    // Cancel's deletion of provider sheets; by default TolPrPnl_DeleteProviderSheet of the panel
    // library.
    ProviderSheetDeleter deleteProviderSheet;
};

class DialogEditTemplateModel {
public:
    // `arguments`: the program's arguments after its name ("/File", path, "/Action", name,
    // "/Temp", path).
    explicit DialogEditTemplateModel(std::vector<std::string> arguments,
                                     EditTemplateOptions options = {});
    ~DialogEditTemplateModel();
    DialogEditTemplateModel(const DialogEditTemplateModel&) = delete;
    DialogEditTemplateModel& operator=(const DialogEditTemplateModel&) = delete;

    // Form_Initialize: reads the command line, starts the office on the template, lists the
    // areas, shows the office and switches the check timer on. Afterwards Closed() tells whether
    // the window is already gone (no office, no book, a declined question).
    void Initialize();

    // The check timer's tick (every 500 ms while TimerEnabled()).
    void Tick();
    void AddArea();
    void Settings();
    void Ok();
    void Cancel();
    // The close box: true when the window may close (the office is gone); otherwise the Cancel
    // path runs and the window stays until the office has gone.
    bool QueryClose();
    void SetAreaDisplay(bool show);
    // A click on row `index` (1-based) of the list, and a double click with the mouse's button
    // and shift state (1 and 0: the left button alone).
    void ListItemClick(int32_t index);
    void ListDoubleClick(int32_t index, int16_t button, int16_t shift);
    void Help(uint32_t topic = kHelpHelp);
    // Form_Terminate: releases the book and the library; an office still running ends.
    void Terminate();

    bool Closed() const { return m_closed; }
    bool TimerEnabled() const { return m_timerOn && !m_closed; }
    bool WindowHidden() const { return m_windowHidden; }
    bool AreaDisplayChecked() const { return m_areaDisplay; }
    const std::vector<AreaListRowRef>& Rows() const { return m_rows; }
    // Incremented whenever the list's rows or texts may have changed.
    uint64_t ListVersion() const { return m_listVersion; }

    const std::string& TemplatePath() const { return m_templatePath; }
    const std::string& ActionName() const { return m_actionName; }
    const std::string& TemporaryFile() const { return m_temporaryFile; }

    EditorContext& Context() { return m_context; }
    const spreadsheet::Workbook& TemplateBook() const { return m_context.templateBook; }

    // Called when the window must hide and show itself (the Settings dialog runs between).
    void SetWindowShowHandler(std::function<void(bool show)> handler) {
        m_showWindow = std::move(handler);
    }

    // How many times the list was filled, for the tests of the refresh rule.
    int32_t ListFillsForTest() const { return m_listFills; }

private:
    bool StartExcel();
    bool ActivateFirstSheet();
    bool CheckExcel();
    void QuitWithoutSaving();
    void RefreshAreas();
    void FillAreaList();
    AreaListRowRef AddAreaRow(const CellSelectorRef& area);
    void SetupAreaColumns();
    void BringOfficeToFront();
    void CloseWindow();
    void ShowWindow(bool show);
    // The ProviderSheetDeleter over TolPrPnl_DeleteProviderSheet.
    bool DeleteProviderSheet(const std::string& sheet);

    std::vector<std::string> m_arguments;
    EditTemplateOptions m_options;
    EditorContext m_context;
    std::string m_templatePath, m_actionName, m_temporaryFile;
    std::unique_ptr<report::c_TemporaryData> m_settings;
    platform::HMODULE m_hPanelLibrary = nullptr;
    bool m_forcedClose = false;
    bool m_firstTick = true;
    bool m_modified = false;
    int32_t m_lastAreaCount = 0;
    bool m_timerOn = false;
    bool m_closed = false;
    bool m_windowHidden = false;
    bool m_areaDisplay = true;
    bool m_terminated = false;
    std::vector<AreaListRowRef> m_rows;
    uint64_t m_listVersion = 0;
    int32_t m_listFills = 0;
    std::function<void(bool)> m_showWindow;
};

// The resize rule over twips, for the form.
using report_editor::ResizeLayout;

}  // namespace report_editor
