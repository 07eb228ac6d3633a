// How every TolNet function runs: find the live socket, hold it for the call, check the channel
// and link, and set the last error from the outcome.
#pragma once

#include "plant_ports.h"
#include "socket_table.h"

#include "tolnet/tolnet.h"

#include "nodes/node_client.h"

namespace outside::tolnet {

inline constexpr nodes::Timeout kRequestTimeout{5000};

inline uint32_t fail(SocketState& state, uint32_t result, uint32_t lastError) {
    state.record->lastError = lastError;
    return result;
}

inline uint32_t succeed(SocketState& state) {
    state.record->lastError = 0;
    return kMtoMResultOk;
}

inline void raise(SocketState& state, uint32_t event, uint32_t a, uint32_t b) {
    if (state.callback != nullptr) state.callback(state.record.get(), event, a, b);
}

// Drops the link of channel 0 (the node program ended, a reset, a close).
inline void dropLink(SocketState& state) {
    state.link.close();
    state.pendingIdentity = 0;
    state.identityUnsent = false;
    state.downloading = false;
    state.record->openChannels = 0;
}

// A node's refusal, or a link failure (client-side codes from 100), after which the link is gone.
inline uint32_t nodeFailure(SocketState& state, nodes::NodeStatus status) {
    const auto code = static_cast<uint32_t>(status);
    if (code >= static_cast<uint32_t>(nodes::NodeStatus::NotInPlant)) {
        dropLink(state);
        return fail(state, kMtoMResultLink, code);
    }
    return fail(state, kMtoMResultNode, code);
}

// What an identity reply says of the node at the other end: Ok when it is `address`,
// ConnectFailed when it is another node, or the failure of the link or request.
inline nodes::NodeStatus identityOf(const nodes::Reply& identity, const std::string& address) {
    if (identity.status != nodes::NodeStatus::Ok) return identity.status;
    nodes::ByteReader id(identity.payload);
    id.text(64);  // the node's name
    return id.text(64).value_or("") == address ? nodes::NodeStatus::Ok
                                               : nodes::NodeStatus::ConnectFailed;
}

// Reads the identity reply an open left pending (sending the request first when the open left
// it unsent). False when the node there is not the one
// configured or the link failed: the link is dropped, the port's node is asked again at the next
// open, and `result` is the call's result.
inline bool identitySettled(SocketState& state, uint32_t& result) {
    if (state.identityUnsent) {
        state.identityUnsent = false;
        nodes::NodeStatus sent = nodes::NodeStatus::Ok;
        state.pendingIdentity = state.link.send(nodes::RequestKind::Identity, {}, sent, kRequestTimeout);
        if (state.pendingIdentity == 0) {
            forgetNodeAt(state.address, state.where);
            dropLink(state);
            result = nodeFailure(state, sent);
            return false;
        }
    }
    if (state.pendingIdentity == 0) return true;
    const uint32_t id = state.pendingIdentity;
    state.pendingIdentity = 0;
    const nodes::NodeStatus status =
        identityOf(state.link.receive(id, kRequestTimeout), state.address);
    if (status == nodes::NodeStatus::Ok) return true;
    forgetNodeAt(state.address, state.where);
    dropLink(state);
    result = nodeFailure(state, status);
    return false;
}

// Runs `body(state)` on a live socket; unknown sockets get kMtoMResultParameter.
template <typename Body>
uint32_t onSocket(MtoMSocket* socket, Body body) {
    auto state = SocketTable::instance().find(socket);
    if (!state) return kMtoMResultParameter;
    std::lock_guard lock(state->mutex);
    return body(*state);
}

enum class Identity { First, Along };

// As onSocket, for a call on an open link of `channel`. The node's identity left pending by the
// open is settled first, unless the body reads it along with its own request's reply
// (Identity::Along: a request that changes nothing on the node, sent before the check).
template <typename Body>
uint32_t onLink(MtoMSocket* socket, uint32_t channel, Body body,
                Identity identity = Identity::First) {
    return onSocket(socket, [&](SocketState& state) {
        if (channel != 0) return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        if (!state.link.connected()) return fail(state, kMtoMResultNotOpen, kMtoMErrorNotOpen);
        uint32_t result = kMtoMResultOk;
        if (identity == Identity::First && !identitySettled(state, result)) return result;
        return body(state);
    });
}

}  // namespace outside::tolnet
