// What the database write and read action objects share: init, the parameter text, delete, the
// settings pages and the connection table with its idle timer, as a plain class; each action adds
// its own WriteAction. Everything is kept per object: two actions run on one thread never share a
// parameter text, a tag, a node or a connection. A trigger keeps its own state in the call, so a
// trigger or DeleteAction run inside its connection wait (the wait handles the thread's messages)
// ends as if run after it. Calls come on the thread that made the object.
#pragma once

#include "actions/common/tol_easy.h"
#include "actions/database/connection_table.h"
#include "actions/database/db_action_parameter.h"
#include "actions/database/mapping.h"
#include "actions/database/write_call.h"

#include "automation/variant.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::database {

inline constexpr int32_t kInitHandleMade = 0;
inline constexpr int32_t kInitNoHandle = 1;
inline constexpr int32_t kSheetAccepted = 1;
inline constexpr int32_t kSheetCancelled = 2;
inline constexpr int16_t kDefaultAppKind = 2;
// How often the idle check runs while kept connections with a disconnect time are in use.
inline constexpr uint32_t kIdleCheckMs = 1000;

// The settings pages as ParameterSheet drives them: the database settings page (which shows the
// details page from its own buttons) and the page flags they report through.
class DbSettingsPages {
public:
    virtual ~DbSettingsPages() = default;
    // Fills the settings page from the record; sets folderDialogOK to 0 when the user gave up.
    virtual void loadParameterForm(DbActionParameter& record, int16_t& folderDialogOK) = 0;
    virtual void loadDetailForm(DbActionParameter& record) = 0;
    // Drops both pages, so they load afresh.
    virtual void unloadPages() = 0;
    // Shows the settings page modally; sets settingsAccepted to -1 when OK was pressed. The pages
    // write into the record while the user works.
    virtual void showParameterForm(DbActionParameter& record, int16_t& settingsAccepted) = 0;
};

class DbActionObject {
public:
    // `easy` outlives the action; `tagPrefix` starts the log tag ("TolDbw:").
    DbActionObject(TolEasyApi& easy, std::string tagPrefix);
    ~DbActionObject();
    DbActionObject(const DbActionObject&) = delete;
    DbActionObject& operator=(const DbActionObject&) = delete;

    int32_t InitAction(int32_t hWyrCtrl, const std::string& actionName);
    void Parameter(const std::string& parameterText) { m_parameterString = parameterText; }
    // Does nothing; `out` is left as it was.
    int32_t ReadAction(const std::string& node, int16_t appKind, automation::Variant& out, int16_t count);
    int16_t DefaultAppKind() const { return kDefaultAppKind; }
    // Run inside a trigger's wait, it is carried out when that trigger ends.
    int32_t DeleteAction();
    int32_t ParameterSheet(const std::string& in, std::string& out, DbSettingsPages& pages);

    ConnectionTable& connections() { return m_connections; }
    const std::string& parameterString() const { return m_parameterString; }
    const std::string& logTag() const { return m_logTag; }
    uint32_t serverHandle() const { return m_serverHandle; }
    bool idleTimerRunning() const { return m_idleTimer != 0; }

    // Seams: the spreadsheet program, the clock of names and times, the connection wait.
    void setSpreadsheetFactory(SpreadsheetFactory factory) { m_spreadsheet = std::move(factory); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setWaiterForTest(ConnectionTable::Waiter waiter);

protected:
    // A trigger's own state: the tag, the node, the clock and the office of this object.
    WriteCall newCall(const std::string& node);
    // Runs one trigger's engine; a DeleteAction asked for inside it is carried out when the
    // outermost trigger is over (call endTrigger after the end line).
    int32_t runEngine(const std::function<int32_t()>& engine);
    void endTrigger();
    TolEasyApi& easy() { return *m_easy; }

private:
    void log(uint8_t level, const std::string& text) { m_easy->EasyOutputLog(level, m_logTag, text); }
    void startIdleTimer();
    void stopIdleTimer();
    void deleteNow();

    TolEasyApi* m_easy;
    std::string m_tagPrefix;
    std::string m_logTag;
    std::string m_parameterString;
    DbActionParameter m_sheetRecord;  // the record the settings pages edit
    ConnectionTable m_connections;
    ConnectionTable::Waiter m_waiter;
    SpreadsheetFactory m_spreadsheet;
    Clock m_clock = systemLocalTime;
    int32_t m_hWyrCtrl = 0;
    uint32_t m_serverHandle = 0;
    int m_depth = 0;              // triggers under way (nested ones count too)
    bool m_deletePending = false;
    platform::HWND m_timerWindow = 0;
    platform::UINT m_idleTimer = 0;
};

}  // namespace actions::database
