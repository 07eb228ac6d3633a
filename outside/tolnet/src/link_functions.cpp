// The socket and link functions: create, free, callback, port, last error, open and close, and
// the PC address choice.
#include "tolnet/tolnet.h"

#include "call.h"
#include "plant_ports.h"

#include <arpa/inet.h>

#include <atomic>

using namespace outside::tolnet;
namespace nd = outside::nodes;

namespace {

std::atomic<uint32_t> g_insideAddress{0};

uint32_t freeSocket(MtoMSocket* socket) {
    auto state = SocketTable::instance().remove(socket);
    if (!state) return kMtoMResultParameter;
    std::lock_guard lock(state->mutex);
    if (state->link.connected()) {
        const uint32_t address = state->record->nodeAddress;
        dropLink(*state);
        raise(*state, kMtoMEventClosed, address, 0);
    }
    state->record->magic = 0;
    return kMtoMResultOk;
}

}  // namespace

extern "C" {

MtoMSocket* CreateMtoMSocket(uint32_t kind) {
    return SocketTable::instance().create(kind);
}

uint32_t FreeMtoMSoket(MtoMSocket* socket) {
    return freeSocket(socket);
}

uint32_t FreeMtoMSocket(MtoMSocket* socket) {
    return freeSocket(socket);
}

uint32_t SetMtoMEventCallBack(MtoMSocket* socket, MtoMEventCallBack callback) {
    return onSocket(socket, [&](SocketState& state) {
        state.callback = callback;
        return succeed(state);
    });
}

uint32_t MtoMSetPortNum(MtoMSocket* socket, uint32_t port) {
    return onSocket(socket, [&](SocketState& state) {
        state.record->port = port;
        return succeed(state);
    });
}

uint32_t MtoMGetLastError(MtoMSocket* socket) {
    auto state = SocketTable::instance().find(socket);
    if (!state) return kMtoMErrorParameter;
    std::lock_guard lock(state->mutex);
    return state->record->lastError;
}

uint32_t OpenDorERID(MtoMSocket* socket, uint32_t channel, const char* address) {
    return onSocket(socket, [&](SocketState& state) {
        in_addr parsed{};
        if (channel != 0 || address == nullptr || inet_pton(AF_INET, address, &parsed) != 1)
            return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        if (state.link.connected()) {  // a second open replaces the link
            const uint32_t old = state.record->nodeAddress;
            dropLink(state);
            raise(state, kMtoMEventClosed, old, 0);
        }
        uint32_t lastError = 0;
        const uint16_t port = lookUpNodePort(address, lastError);
        if (port == 0) return fail(state, kMtoMResultLink, lastError);
        nd::NodeStatus status = state.link.connectPort(port, kRequestTimeout);
        if (status != nd::NodeStatus::Ok) return nodeFailure(state, status);
        // A port map left by an earlier node program may name a port that another node took since.
        nd::Reply identity = state.link.request(nd::RequestKind::Identity, {}, kRequestTimeout);
        if (identity.status != nd::NodeStatus::Ok) return nodeFailure(state, identity.status);
        nd::ByteReader id(identity.payload);
        id.text(64);
        if (id.text(64).value_or("") != address) {
            dropLink(state);
            return fail(state, kMtoMResultLink,
                        static_cast<uint32_t>(nd::NodeStatus::ConnectFailed));
        }
        state.address = address;
        state.record->nodeAddress = ntohl(parsed.s_addr);
        state.record->nodePort = port;
        state.record->openChannels = 1;
        raise(state, kMtoMEventOpened, state.record->nodeAddress, channel);
        return succeed(state);
    });
}

uint32_t CloseMtoM(MtoMSocket* socket, uint32_t channel) {
    return onLink(socket, channel, [&](SocketState& state) {
        const uint32_t address = state.record->nodeAddress;
        dropLink(state);
        raise(state, kMtoMEventClosed, address, channel);
        return succeed(state);
    });
}

uint32_t MtoM_SetInsideIPAdr(uint32_t address) {
    g_insideAddress = address;
    return kMtoMResultOk;
}

uint32_t MtoM_GetInsideIPAdr() {
    return g_insideAddress;
}

}  // extern "C"
