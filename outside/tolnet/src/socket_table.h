// The live sockets of the process: each record handed out by CreateMtoMSocket with its link and
// callback. An unknown or freed record is refused, never dereferenced.
#pragma once

#include "plant_ports.h"

#include "tolnet/tolnet.h"

#include "nodes/node_client.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace outside::tolnet {

struct SocketState {
    // Held for a whole call; recursive so that an event callback may call TolNet on its socket.
    std::recursive_mutex mutex;
    std::unique_ptr<MtoMSocket> record;
    MtoMEventCallBack callback = nullptr;
    nodes::NodeClient link;    // the link of channel 0
    std::string address;       // the node's configured address while linked
    NodePort where;            // where the plant said that node listens
    // The id of the identity request of an open that did not wait for its reply (the node at
    // that port answered before): read with the reply of the next request, 0 when none.
    uint32_t pendingIdentity = 0;
    // The open left the identity request to go out with the next request (in the same write),
    // or before it, for a request that waits for the identity first.
    bool identityUnsent = false;
    bool downloading = false;  // MtoMDLE_Communication started a download on this link
};

class SocketTable {
public:
    static SocketTable& instance();
    // A new socket, or null when kMaxSockets live already.
    MtoMSocket* create(uint32_t kind);
    // The state of a live socket, or null.
    std::shared_ptr<SocketState> find(const MtoMSocket* socket);
    // Takes the socket out of the table; its state lives on while a call still holds it.
    std::shared_ptr<SocketState> remove(const MtoMSocket* socket);

    static constexpr size_t kMaxSockets = 1024;

private:
    std::mutex m_mutex;
    std::map<const MtoMSocket*, std::shared_ptr<SocketState>> m_sockets;
    uint32_t m_nextSerial = 1;
};

}  // namespace outside::tolnet
