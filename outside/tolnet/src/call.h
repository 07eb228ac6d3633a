// How every TolNet function runs: find the live socket, hold it for the call, check the channel
// and link, and set the last error from the outcome.
#pragma once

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

// Runs `body(state)` on a live socket; unknown sockets get kMtoMResultParameter.
template <typename Body>
uint32_t onSocket(MtoMSocket* socket, Body body) {
    auto state = SocketTable::instance().find(socket);
    if (!state) return kMtoMResultParameter;
    std::lock_guard lock(state->mutex);
    return body(*state);
}

// As onSocket, for a call on an open link of `channel`.
template <typename Body>
uint32_t onLink(MtoMSocket* socket, uint32_t channel, Body body) {
    return onSocket(socket, [&](SocketState& state) {
        if (channel != 0) return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        if (!state.link.connected()) return fail(state, kMtoMResultNotOpen, kMtoMErrorNotOpen);
        return body(state);
    });
}

}  // namespace outside::tolnet
