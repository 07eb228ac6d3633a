// The process's socket table.
#include "socket_table.h"

namespace outside::tolnet {

SocketTable& SocketTable::instance() {
    // Never destroyed: a caller's socket freed at its own exit still finds the table.
    static SocketTable* table = new SocketTable;
    return *table;
}

MtoMSocket* SocketTable::create(uint32_t kind) {
    std::lock_guard lock(m_mutex);
    // Sockets are counted under the lock, so two threads cannot both take the last place. With
    // 1024 live the next call returns null until one is removed.
    if (m_sockets.size() >= kMaxSockets) return nullptr;
    auto state = std::make_shared<SocketState>();
    state->record = std::make_unique<MtoMSocket>();
    *state->record = MtoMSocket{};
    state->record->magic = kMtoMSocketMagic;
    state->record->kind = kind;
    state->record->serial = m_nextSerial++;
    // Taken before the state moves into the map; the record is its own heap object, so its address
    // stays good.
    MtoMSocket* socket = state->record.get();
    m_sockets[socket] = std::move(state);
    return socket;
}

// The pointer is just compared as a key, and the shared state outlives a remove by another thread.
std::shared_ptr<SocketState> SocketTable::find(const MtoMSocket* socket) {
    std::lock_guard lock(m_mutex);
    auto it = m_sockets.find(socket);
    return it == m_sockets.end() ? nullptr : it->second;
}

std::shared_ptr<SocketState> SocketTable::remove(const MtoMSocket* socket) {
    std::lock_guard lock(m_mutex);
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end()) return nullptr;
    auto state = std::move(it->second);
    m_sockets.erase(it);
    return state;
}

}  // namespace outside::tolnet
