// Connections taken by the write engines, and their small shared texts.
#include "actions/database/write_call.h"

namespace actions::database {

// Gives a write engine one database connection at a time, along with small text helpers. Taking
// one first releases the previous one, then uses a slot of the shared list for continuous
// connections or the object's own scratch slot otherwise; m_slot is set on success alone.
// Releasing closes the scratch slot but leaves a shared one open, whereas dropStale closes a
// shared one so that the next take can open it afresh.
int32_t TakenConnection::take(const std::string& key) {
    release();
    m_wasOpen = kFalse;
    if (m_call.Parameter.ContinuousConnection != 0) {
        int index = 0;
        const int32_t result = m_call.connections.GetConnection(m_call.Parameter, key, 0, index, m_wasOpen);
        if (result != 0) return result;
        m_slot = &m_call.connections.slot(index);
        return 0;
    }
    m_scratch.Key = key;
    const int32_t result = m_call.connections.OpenInto(m_call.Parameter, key, m_scratch, 0);
    if (result == 0) m_slot = &m_scratch;
    return result;
}

ado::Connection& TakenConnection::connection() {
    if (m_slot == nullptr || !m_slot->Connection) {
        throw ado::AdoError(ado::kErrObjectClosed, "Operation is not allowed when the object is closed.");
    }
    return *m_slot->Connection;
}

void TakenConnection::dropStale() {
    if (m_slot != nullptr && m_slot != &m_scratch) m_call.connections.CloseSlot(*m_slot, true);
    m_slot = nullptr;
}

void TakenConnection::release() {
    if (m_slot == &m_scratch) m_call.connections.CloseSlot(m_scratch, false);
    m_slot = nullptr;
}

std::string errLine(int32_t number, const std::string& description) {
    return " ERR No = " + std::to_string(number) + ", " + description;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the name alone, not a path at the root.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace actions::database
