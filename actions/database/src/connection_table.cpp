// The connection table of a database action (see connection_table.h).
#include "actions/database/connection_table.h"

#include "actions/database/db_results.h"
#include "actions/database/db_texts.h"

#include "actions/common/tol_easy.h"
#include "platform/system_time.h"
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace actions::database {

// Keeps database connections open between writes, one slot per key, and hands them out by slot
// number. GetConnection reuses an open slot or goes through OpenConnection, OpenInto and
// openDriver to open one. A slot moves from free through opening to open, and through closing back
// to free, keeping its key. Waits between tries can dispatch window messages, so other calls may
// run on this table in the middle of an open; slots therefore live behind pointers, and their
// numbers are looked up again afterwards. Slot 0 is a placeholder, which lets 0 mean "not found".
std::string stopLine(const std::string& key) {
    return "Stop Continuous Connection ( " + key + " )";
}

// Blocks for about the given time but keeps dispatching the thread's messages, so its windows stay
// responsive. The handlers it runs can call back into the code that is waiting.
void waitHandlingMessages(uint32_t milliseconds) {
    if (milliseconds == 0) return;
    const platform::UINT timer = platform::SetTimer(0, 0, std::max<uint32_t>(milliseconds, 10));
    // Without a timer nothing would end the message loop below, so the wait becomes a plain sleep
    // that handles no messages.
    if (timer == 0) {
        platform::Sleep(milliseconds);
        return;
    }
    platform::MSG message;
    for (;;) {
        const platform::BOOL got = platform::GetMessage(&message, 0, 0, 0);
        if (got == 0) {
            // WM_QUIT taken here is posted again so that the outer message loop still sees it; the
            // wait ends early.
            platform::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        // Only this wait's own timer ends the loop; other timers, including those of an enclosing
        // wait, are dispatched as usual.
        if (message.message == platform::WM_TIMER && message.hwnd == 0 && message.wParam == timer) break;
        platform::DispatchMessage(&message);
    }
    platform::KillTimer(0, timer);
}

// A steady clock does not jump when the system time is set, so idle times stay right. Only
// differences between two readings mean anything.
int64_t ConnectionTable::steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ConnectionTable::ConnectionTable(Logger logger, Waiter waiter, SecondsClock clock)
    : m_log(std::move(logger)), m_wait(std::move(waiter)), m_clock(std::move(clock)) {
    Reset();
}

// Destroys every slot, so no reference to a ConnectionSlot may be in use across this call. The
// placeholder pushed back keeps keyed slots starting at 1.
void ConnectionTable::Reset() {
    m_slots.clear();
    m_slots.push_back(std::make_unique<ConnectionSlot>());
}

// Compares addresses, not keys, because two slots can carry the same key when one was passed over
// while opening. Returns -1 if the slot has left the table.
int ConnectionTable::indexOf(const ConnectionSlot* slot) const {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].get() == slot) return static_cast<int>(i);
    }
    return -1;
}

// Returns the first free or open slot with the key. Slots that are opening or closing are skipped,
// so a call made during a retry wait does not take a slot another call is working on. With no
// match, or an empty key, it returns 0 and leaves isOpen untouched.
int ConnectionTable::FindConnection(const std::string& key, int16_t& isOpen) const {
    if (key.empty()) return 0;
    for (size_t i = 1; i < m_slots.size(); ++i) {
        const ConnectionSlot& slot = *m_slots[i];
        if (slot.Key != key) continue;
        if (slot.State == kSlotFree || slot.State == kSlotOpen) {
            isOpen = slot.State == kSlotOpen ? kTrue : kFalse;
            return static_cast<int>(i);
        }
    }
    return 0;
}

// On success the slot number is valid and its idle time starts afresh. wasOpen becomes true for a
// reused connection and false for an unknown key; reopening a free slot that already has the key
// leaves it as the caller set it.
int32_t ConnectionTable::GetConnection(const DbActionParameter& settings, const std::string& key,
                                       int16_t retries, int& slot, int16_t& wasOpen) {
    int16_t isOpen = kFalse;
    const int found = FindConnection(key, isOpen);
    int32_t result = kResultOk;
    bool opened = false;
    if (found != 0 && isOpen == kTrue) {
        slot = found;
        wasOpen = kTrue;
    } else {
        if (found == 0) wasOpen = kFalse;
        // An unknown key asks for the number one past the end, which makes OpenConnection append:
        // with slots 0 to 2 present, size is 3 and the new slot is 3.
        result = OpenConnection(settings, key, found != 0 ? found : static_cast<int>(m_slots.size()),
                                retries, slot);
        opened = true;
    }
    if (result != kResultOk) return result;
    ConnectionSlot& handedOut = *m_slots[static_cast<size_t>(slot)];
    handedOut.LastUse = m_clock();
    if (opened) m_log(kLogInformation, "Start Continuous Connection ( " + key + " )");
    if ((settings.UseDisconnectTime & settings.ContinuousConnection) != 0) {
        // Minutes become seconds, so 5 gives 300. The limit is shared by the whole table: the
        // latest call with both options on sets it for every slot.
        m_disconnectSeconds = static_cast<int64_t>(settings.DisconnectTime) * 60;
        if (m_timerStarter) m_timerStarter();
    }
    return kResultOk;
}

// Opens into a free slot, appending slots up to the number asked for; a slot in any other state is
// refused. outSlot is set before a failed slot may be removed, so it is usable only with
// kResultOk.
int32_t ConnectionTable::OpenConnection(const DbActionParameter& settings, const std::string& key,
                                        int slot, int16_t retries, int& outSlot) {
    bool grew = false;
    if (slot < 0) return kResultOtherError;
    if (static_cast<size_t>(slot) >= m_slots.size()) {
        while (m_slots.size() <= static_cast<size_t>(slot)) m_slots.push_back(std::make_unique<ConnectionSlot>());
        m_slots[static_cast<size_t>(slot)]->Key = key;
        grew = true;
    }
    ConnectionSlot* target = m_slots[static_cast<size_t>(slot)].get();
    if (target->State != kSlotFree) return kResultOtherError;
    target->Key = key;
    bool retried = false;
    const int32_t result = OpenInto(settings, key, *target, retries, &retried);
    // Calls run inside a wait may have changed the table: find the slot again.
    const int index = indexOf(target);
    outSlot = index;
    // A slot this call appended goes again when its first try failed for good; one that waited
    // for a retry stays, free with its key. Only the last slot can go: never one appended
    // behind it by a call run inside the wait.
    if (result != kResultOk && grew && !retried && index >= 0 &&
        static_cast<size_t>(index) + 1 == m_slots.size()) {
        m_slots.pop_back();
    }
    return result;
}

// Reports failure by throwing AdoError. With the DSN driver the key is passed to Open as it is;
// otherwise it becomes the dbq or database attribute of a connection string, and Oracle gets no
// server attribute.
void ConnectionTable::openDriver(const DbActionParameter& settings, const std::string& key,
                                 ado::Connection& connection) {
    if (settings.DriverName == kDriverDsn) {
        connection.Open(key, settings.LoginName, settings.PassWord);
        return;
    }
    // The key comes from the mapping rows. Some drivers (the SQLite3 one) read no braces, so a key
    // that would need them could end its attribute and add another: such a key is refused.
    if (key.find_first_of(";{}") != std::string::npos) {
        throw ado::AdoError(ado::kErrErrorsOccurred,
                            "The database name holds \";\", \"{\" or \"}\", which a driver "
                            "connection string cannot carry.");
    }
    std::vector<std::pair<std::string, std::string>> attributes = {
        {"uid", settings.LoginName}, {"pwd", settings.PassWord}, {"driver", settings.DriverName}};
    if (settings.DriverName == kDriverOracle) {
        attributes.emplace_back("dbq", key);
    } else {
        attributes.emplace_back("server", settings.ServerName);
        attributes.emplace_back("database", key);
    }
    connection.ConnectionString = ado::odbcConnectionString(attributes);
    connection.Open();
}

// Tries until the open succeeds, the retries run out or the error is one that a retry is not meant
// for. Only kErrFail and kErrAuthFailed are retried. Starting with retries 0 and a RetryCount of
// 2, the third failure raises the count to 3 and ends the loop, so there are three tries.
int32_t ConnectionTable::OpenInto(const DbActionParameter& settings, const std::string& key,
                                  ConnectionSlot& slot, int16_t retries, bool* retried) {
    for (;;) {
        slot.State = kSlotOpening;
        slot.Connection = std::make_unique<ado::Connection>();
        slot.Connection->Provider = ado::kProviderOdbc;
        slot.Connection->ConnectionTimeout = settings.ServerConnectionTime;
        int64_t start = 0;
        platform::QueryPerformanceCounter(&start);
        std::string message;
        int32_t result = kResultOk;
        try {
            openDriver(settings, key, *slot.Connection);
            slot.State = kSlotOpen;
            return kResultOk;
        } catch (const ado::AdoError& error) {
            // The slot stays in this state during the wait below, so FindConnection, IdleTick and
            // CloseAll all pass it by.
            slot.State = kSlotClosing;
            if (error.number() == ado::kErrFail || error.number() == ado::kErrAuthFailed) {
                ++retries;
                if (retries <= settings.RetryCount) {
                    if (retried != nullptr) *retried = true;
                    // The next try starts more than ServerConnectionTime after this one started.
                    int64_t frequency = 1;
                    int64_t now = start;
                    platform::QueryPerformanceFrequency(&frequency);
                    platform::QueryPerformanceCounter(&now);
                    const double waited = static_cast<double>(now - start) / static_cast<double>(frequency);
                    // With a ServerConnectionTime of 15 and a try that failed after 4 seconds, 11
                    // seconds are left and the wait is 11001 ms.
                    const double left = static_cast<double>(settings.ServerConnectionTime) - waited;
                    if (left > 0) {
                        // The cap keeps the value within uint32_t; converting a larger double
                        // would be undefined.
                        const double ms = std::min(left * 1000.0 + 1.0,
                                                   static_cast<double>(std::numeric_limits<uint32_t>::max()));
                        m_wait(static_cast<uint32_t>(ms));
                    }
                    slot.Connection.reset();
                    slot.State = kSlotFree;
                    m_log(kLogInformation, "Retry Connection");
                    slot.State = kSlotOpening;
                    continue;
                }
                if (error.number() == ado::kErrFail) {
                    message = dbText(kTextDatabaseNotFound) + "( " + key + " )";
                    result = kResultDatabaseNotFound;
                } else {
                    message = dbText(kTextAuthenticationFailed);
                    result = kResultAuthenticationFailed;
                }
            } else {
                message = " ERR No = " + std::to_string(error.number()) + ", " + error.description();
                result = kResultOtherError;
            }
        }
        m_log(kLogError, message);
        // The failed connection is dropped but the key stays, so if the slot remains in the table
        // the next request for that key reopens it.
        slot.Connection.reset();
        slot.State = kSlotFree;
        return result;
    }
}

// The key survives the close, which lets FindConnection offer the slot again as free.
void ConnectionTable::CloseSlot(ConnectionSlot& slot, bool log) {
    slot.State = kSlotClosing;
    if (slot.Connection) slot.Connection->Close();
    slot.Connection.reset();
    slot.State = kSlotFree;
    if (log) m_log(kLogInformation, stopLine(slot.Key));
}

int16_t ConnectionTable::CloseConnection(int slot, bool log) {
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size()) return kFalse;
    CloseSlot(*m_slots[static_cast<size_t>(slot)], log);
    return kTrue;
}

// The limit is inclusive: with 300 seconds and a last use at 1000, the first tick at 1300 or later
// closes the slot. Slots are emptied, not removed, so numbers stay valid.
void ConnectionTable::IdleTick() {
    const int64_t now = m_clock();
    for (size_t i = 1; i < m_slots.size(); ++i) {
        ConnectionSlot& slot = *m_slots[i];
        if (slot.State == kSlotOpen && now - slot.LastUse >= m_disconnectSeconds) CloseSlot(slot, true);
    }
}

// Closes open slots only; one in the middle of opening belongs to the call still running on it.
void ConnectionTable::CloseAll() {
    for (size_t i = 1; i < m_slots.size(); ++i) {
        if (m_slots[i]->State == kSlotOpen) CloseSlot(*m_slots[i], true);
    }
}

}  // namespace actions::database
