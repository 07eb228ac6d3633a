// The connections of one database action: a scratch connection per write that keeps none, and
// the kept (continuous) connections by key from slot 1 on, opened from the action's settings with
// retries, closed when idle. A failed open waits before its retry while the thread's messages are
// handled, so other calls of the same thread may run inside the wait: slots are held by pointer
// (never moved), a slot being opened or closed is passed over by them, and nothing shrinks the
// table under a waiting open.
#pragma once

#include "actions/database/ado.h"
#include "actions/database/db_action_parameter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace actions::database {

inline constexpr int16_t kSlotFree = 0;
inline constexpr int16_t kSlotClosing = 1;  // closing, or a failed open being handled
inline constexpr int16_t kSlotOpening = 2;
inline constexpr int16_t kSlotOpen = 3;

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

struct ConnectionSlot {
    std::string Key;
    int16_t State = kSlotFree;
    int64_t LastUse = 0;  // seconds on the table's clock
    std::unique_ptr<ado::Connection> Connection;
};

class ConnectionTable {
public:
    using Logger = std::function<void(uint8_t level, const std::string& text)>;
    // Waits `milliseconds`, handling the thread's messages meanwhile.
    using Waiter = std::function<void(uint32_t milliseconds)>;
    // Seconds, for LastUse and idleness.
    using SecondsClock = std::function<int64_t()>;
    // Called when a kept connection with a disconnect time was handed out: starts the idle timer.
    using TimerStarter = std::function<void()>;

    ConnectionTable(Logger logger, Waiter waiter, SecondsClock clock = steadySeconds);

    // The slot of an open kept connection for `key`, opened when needed (slots from 1). wasOpen is
    // set to -1 when it was open already and left alone otherwise. 0 or a code of OpenConnection.
    int32_t GetConnection(const DbActionParameter& settings, const std::string& key, int16_t retries,
                          int& slot, int16_t& wasOpen);
    // The first slot from 1 with this key that is free (isOpen 0) or open (isOpen -1); 0 when none
    // or the key is empty. Slots being opened or closed are passed over.
    int FindConnection(const std::string& key, int16_t& isOpen) const;
    // Opens `key` in slot `slot` (appended when past the end): 0, 9820, 9825 or 9826.
    int32_t OpenConnection(const DbActionParameter& settings, const std::string& key, int slot,
                           int16_t retries, int& outSlot);
    // Opens `key` into a slot the caller owns (the scratch slot of a write that keeps nothing).
    // `retried` (optional) tells whether a retry was made.
    int32_t OpenInto(const DbActionParameter& settings, const std::string& key, ConnectionSlot& slot,
                     int16_t retries, bool* retried = nullptr);
    // Closes the slot's connection: false when `slot` is not in the table.
    int16_t CloseConnection(int slot, bool log);
    void CloseSlot(ConnectionSlot& slot, bool log);

    // Closes kept connections idle for the disconnect time last handed in.
    void IdleTick();
    // Closes every open kept connection with its stop line (slots being opened or closed are
    // passed over).
    void CloseAll();
    // Back to the single free slot 0.
    void Reset();

    size_t size() const { return m_slots.size(); }
    ConnectionSlot& slot(int index) { return *m_slots.at(static_cast<size_t>(index)); }
    void setTimerStarter(TimerStarter starter) { m_timerStarter = std::move(starter); }
    void setClock(SecondsClock clock) { m_clock = std::move(clock); }

    static int64_t steadySeconds();

private:
    int indexOf(const ConnectionSlot* slot) const;
    void openDriver(const DbActionParameter& settings, const std::string& key, ado::Connection& connection);

    std::vector<std::unique_ptr<ConnectionSlot>> m_slots;
    Logger m_log;
    Waiter m_wait;
    SecondsClock m_clock;
    TimerStarter m_timerStarter;
    int64_t m_disconnectSeconds = 0;
};

// Waits `milliseconds` on a thread timer, handling the calling thread's messages meanwhile; a
// quit message ends the wait early and is posted again for the thread's own loop.
void waitHandlingMessages(uint32_t milliseconds);

// The "Stop Continuous Connection ( key )" line.
std::string stopLine(const std::string& key);

}  // namespace actions::database
