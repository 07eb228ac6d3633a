// The members the database action objects share (see db_action_object.h).
#include "actions/database/db_action_object.h"

#include "platform/window.h"

namespace actions::database {
namespace {

// Joins the calls of the action's host to the connection table and the Tollan handle. InitAction
// makes the handle, runEngine counts the runs under way, and DeleteAction releases everything.
// Because a run can dispatch messages while it waits, a delete may arrive in the middle of one; it
// is then only noted, and endTrigger carries it out once the depth is back at 0. A timer on a
// window of its own drives the table's idle check.
constexpr platform::UINT kIdleTimerId = 1;

}  // namespace

// The wait callback looks at m_waiter on each call, so a waiter set after construction still takes
// effect.
DbActionObject::DbActionObject(TolEasyApi& easy, std::string tagPrefix)
    : m_easy(&easy),
      m_tagPrefix(std::move(tagPrefix)),
      m_connections([this](uint8_t level, const std::string& text) { log(level, text); },
                    [this](uint32_t ms) { m_waiter ? m_waiter(ms) : waitHandlingMessages(ms); }) {
    m_connections.setTimerStarter([this] { startIdleTimer(); });
}

// The window callback holds this object's pointer, so the window has to go before the members do.
DbActionObject::~DbActionObject() {
    stopIdleTimer();
}

void DbActionObject::setWaiterForTest(ConnectionTable::Waiter waiter) {
    m_waiter = std::move(waiter);
}

int32_t DbActionObject::InitAction(int32_t hWyrCtrl, const std::string& actionName) {
    m_hWyrCtrl = hWyrCtrl;
    m_serverHandle = m_easy->CreateTollanHandle();
    m_logTag = m_tagPrefix + actionName + ":";
    int32_t result = kInitHandleMade;
    if (m_serverHandle != 0) {
        log(kLogInformation, "Init Action success!");
    } else {
        log(kLogError, "Can't create Tollan handle.");
        result = kInitNoHandle;
    }
    // A trigger under way keeps its slots; the table starts afresh only between triggers.
    if (m_depth == 0) m_connections.Reset();
    return result;
}

int32_t DbActionObject::ReadAction(const std::string&, int16_t, automation::Variant&, int16_t) {
    return 0;
}

WriteCall DbActionObject::newCall(const std::string& node) {
    return WriteCall{*m_easy, m_connections, m_logTag, node, {}, m_clock, m_spreadsheet};
}

// Runs can nest through a message wait: the depth then goes to 2, and only the outermost return
// brings it to 0. Call endTrigger afterwards, since a postponed delete is not run here.
int32_t DbActionObject::runEngine(const std::function<int32_t()>& engine) {
    ++m_depth;
    const int32_t result = engine();
    --m_depth;
    return result;
}

void DbActionObject::endTrigger() {
    if (m_depth == 0 && m_deletePending) {
        m_deletePending = false;
        deleteNow();
    }
}

// Returns 0 whether the delete ran now or was postponed, so the caller cannot tell the two apart.
int32_t DbActionObject::DeleteAction() {
    if (m_depth > 0) {
        m_deletePending = true;
        return 0;
    }
    deleteNow();
    return 0;
}

void DbActionObject::deleteNow() {
    if (m_serverHandle != 0) {
        m_easy->DeleteTollanHandle(m_serverHandle);
        m_serverHandle = 0;
        log(kLogInformation, "Delete Tollan Handle");
    }
    stopIdleTimer();
    // CloseAll comes before Reset so that each open connection is closed and logged before its
    // slot is destroyed.
    m_connections.CloseAll();
    m_connections.Reset();
    log(kLogInformation, "Delete Action End");
}

void DbActionObject::startIdleTimer() {
    // The table calls this on every qualifying GetConnection, so a running timer is left alone.
    if (m_idleTimer != 0) return;
    if (m_timerWindow == 0) {
        m_timerWindow = platform::CreateWindow(
            0, [this](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                      platform::LPARAM lParam) -> platform::LRESULT {
                if (message == platform::WM_TIMER && wParam == kIdleTimerId) {
                    m_connections.IdleTick();
                    return 0;
                }
                return platform::DefWindowProc(hwnd, message, wParam, lParam);
            });
    }
    if (m_timerWindow != 0) m_idleTimer = platform::SetTimer(m_timerWindow, kIdleTimerId, kIdleCheckMs);
}

void DbActionObject::stopIdleTimer() {
    if (m_idleTimer != 0) platform::KillTimer(m_timerWindow, kIdleTimerId);
    m_idleTimer = 0;
    if (m_timerWindow != 0) platform::DestroyWindow(m_timerWindow);
    m_timerWindow = 0;
}

// Text that is not empty is parsed and loaded into both forms; empty text starts from the
// defaults. The stored text changes only when the settings are accepted, so on either way of
// cancelling, out receives the input unchanged.
int32_t DbActionObject::ParameterSheet(const std::string& in, std::string& out, DbSettingsPages& pages) {
    m_parameterString = in;
    int16_t folderDialogOK = kTrue;
    m_sheetRecord = DbActionParameter{};
    ParseParameter(*m_easy, m_parameterString, m_sheetRecord);
    int16_t settingsAccepted = kFalse;
    if (!m_parameterString.empty()) {
        pages.loadParameterForm(m_sheetRecord, folderDialogOK);
        if (folderDialogOK == kFalse) {
            out = m_parameterString;
            return kSheetCancelled;
        }
        pages.loadDetailForm(m_sheetRecord);
    } else {
        m_sheetRecord.SetDefaults();
        pages.unloadPages();
    }
    pages.showParameterForm(m_sheetRecord, settingsAccepted);
    if (settingsAccepted == kTrue) {
        m_parameterString = MakeParameter(*m_easy, m_sheetRecord);
        out = m_parameterString;
        return kSheetAccepted;
    }
    out = m_parameterString;
    return kSheetCancelled;
}

}  // namespace actions::database
