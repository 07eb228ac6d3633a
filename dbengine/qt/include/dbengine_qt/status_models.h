// The logic of the engine's windows, without Qt: the status window's list and buttons
// (`CDlgDBControllerModel`), the detail window's general and access pages, and the warning box's
// size. The windows reach the engine only through `StatusSource`, so they run over the engine's
// interface (`dbengine/engine_interface.h`) or over a test's stand-in.
#pragma once

#include "dbengine/engine_interface.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace dbengine_qt {

using platform::DWORD;

// Control ids of the status window (dialog 25001).
enum ControllerControl : int {
    kIdcList = 4001,
    kIdcClose = 4003,
    kIdcStart = 4004,
    kIdcStop = 4005,
    kIdcEdit = 4006,
    kIdcDetail = 4007,
    kIdcOpen = 4008,
    kIdcProperty = 4017,
    kIdcHide = 1,
};

// What the status window asks of the engine for the databases it lists (by its own access).
class StatusSource {
public:
    virtual ~StatusSource() = default;
    // The database's information block behind `access`, refreshed; false when the engine no
    // longer lists the access.
    virtual bool info(void* access, dbengine::SDBInfo& out) = 0;
    // Opens a database for the window (open mode 1, message 1224): 0 or the engine's result.
    virtual DWORD openDatabase(const std::string& settingsPath) = 0;
    // Closes the database: 0, or the engine's refusal (9583 while its settings dialog is open,
    // 9590 when the engine no longer lists it).
    virtual DWORD closeDatabase(void* access) = 0;
    // Continuous polling (kind 2) with the window's completion; stop. 0 when the engine took the
    // request (its answer comes through the completion), else the engine's refusal.
    virtual DWORD startPolling(void* access) = 0;
    virtual DWORD stopPolling(void* access) = 0;
    // TolEasy's view-control lock is held by a view.
    virtual bool viewControlLocked() = 0;
    // The sampling settings dialog of the database (its property command): 0 once the dialog
    // ended (the engine shows its own boxes about the settings file), else the engine's refusal.
    virtual DWORD editSettings(void* access) = 0;
    // The list changed in a way the status file keeps (an open, a close, a start or a stop): the
    // file is written unless writing is off.
    virtual void statusChanged() {}
};

// The enabled state of the six action buttons.
struct ButtonStates {
    bool close = false, start = false, stop = false, edit = false, detail = false,
         property = false;
    bool operator==(const ButtonStates&) const = default;
};

// The list's pop-up menu for a row.
struct PopupStates {
    bool shown = false;  // false: no row or no database there
    bool start = true, stop = true, close = true;
    bool operator==(const PopupStates&) const = default;
};

// Refused: the engine refused the command; its code is `CDlgDBControllerModel::refusal()`.
enum class CloseOutcome { NoSelection, InUse, AskFirst, Closed, Refused };
enum class StartOutcome { NoSelection, ViewLocked, Started, Refused };

// The database name and folder of a base path ("<folder>/<name>").
std::string databaseName(const std::string& basePath);
std::string databaseFolder(const std::string& basePath);
// The status column's text of a database state (3: empty).
std::string stateText(DWORD state);
// A time as "%Y/%m/%d %H:%M:%S" in local time; empty for a negative time.
std::string timeToText(int32_t time);

class CDlgDBControllerModel {
public:
    static constexpr int kColumns = 6;
    struct Row {
        void* access = nullptr;
        std::array<std::string, kColumns> cells;
        dbengine::SDBInfo info{};
        bool known = false;  // the engine lists the access
    };

    explicit CDlgDBControllerModel(StatusSource& source) : m_source(source) {}

    // Message 1224: a notification `code` for `access`. Returns 1.
    int OnDBNotify(DWORD code, void* access);
    // The buttons' states: by the selected database's state, or all `value` (all disabled
    // without a selection).
    ButtonStates UpdateButtons(bool byState, bool value) const;
    // A click in the list: selects the row (-1 none) and updates the buttons by state.
    void click(int row);
    // The row of the selected database; -1 when none, or when the engine no longer lists it.
    int selected() const;
    PopupStates popup(int row) const;

    // The commands on the selected database. Close: AskFirst while it polls, unless `confirmed`
    // (the operator answered OK to 25043); InUse (25040) when another client holds it. A command
    // the engine refuses changes nothing in the list (the status file is not written either):
    // Refused, or for stop and property the code itself (0 when done or nothing was selected).
    CloseOutcome closeSelected(bool confirmed);
    StartOutcome startSelected();
    DWORD stopSelected();
    DWORD propertySelected();
    // The code of the engine's last refusal of a command (0 when the last command was not refused).
    DWORD refusal() const { return m_refusal; }

    const std::vector<Row>& rows() const { return m_rows; }
    ButtonStates buttons() const { return m_buttons; }
    // How often the status file was to be written (not forced), and detail refreshes posted.
    int saves() const { return m_saves; }
    int detailPosts() const { return m_detailPosts; }
    void setDetailOpen(bool open) { m_detailOpen = open; }

private:
    int rowOf(void* access) const;
    void updateRow(int row);
    void noteSave();

    StatusSource& m_source;
    std::vector<Row> m_rows;
    int m_selected = -1;
    ButtonStates m_buttons;
    int m_saves = 0;
    int m_detailPosts = 0;
    bool m_detailOpen = false;
    DWORD m_refusal = 0;
};

// The detail window's general page (dialog 25006).
struct GeneralPage {
    std::string firstTime, lastTime, sampleCount, scanTime, overrunCount, nextSchedule;
};
GeneralPage generalPage(const dbengine::SDBInfo& info);

// One row of the access page (dialog 25005).
struct AccessWindow {
    DWORD handle = 0;
    bool isWindow = false;
    std::string title;
    bool alive = false;  // the liveness notification could be posted
};
std::array<std::string, 3> accessRow(const AccessWindow& window);

// The warning box's size for a text: the widest line + 30 by the line height times (line feeds
// + 1) + 20, measured with the dialog's font.
struct TextMetrics {
    std::function<int(const std::string&)> width;
    int lineHeight = 0;
};
struct BoxSize {
    int width = 0, height = 0;
    bool operator==(const BoxSize&) const = default;
};
BoxSize warningBoxSize(const std::string& text, const TextMetrics& metrics);

}  // namespace dbengine_qt
