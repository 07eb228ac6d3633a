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
        const NodePort where = lookUpNodePort(address, lastError);
        if (where.port == 0) return fail(state, kMtoMResultLink, lastError);
        nd::NodeStatus status = state.link.connectPort(where.port, kRequestTimeout);
        if (status != nd::NodeStatus::Ok) {
            forgetNodeAt(address, where);
            dropLink(state);  // a failed open leaves no link, whatever the node answered
            return nodeFailure(state, status);
        }
        // A port map left by an earlier node program may name a port that another node took
        // since, so the node is asked who it is (another node: ConnectFailed, the link dropped).
        // At a port whose node answered before, the open does not wait: the request goes out in
        // one write with the next request (a card read) or before it (every other request, which
        // waits for the reply first), and the reply is read before the request's own.
        if (where.met) {
            state.identityUnsent = true;
        } else {
            status = identityOf(state.link.request(nd::RequestKind::Identity, {}, kRequestTimeout),
                                address);
            if (status == nd::NodeStatus::Ok) rememberNodeAt(address, where);
        }
        if (status != nd::NodeStatus::Ok) {
            forgetNodeAt(address, where);
            dropLink(state);  // a failed open leaves no link, whatever the node answered
            return nodeFailure(state, status);
        }
        state.address = address;
        state.record->nodeAddress = ntohl(parsed.s_addr);
        state.record->nodePort = where.port;
        state.where = where;
        state.record->openChannels = 1;
        raise(state, kMtoMEventOpened, state.record->nodeAddress, channel);
        return succeed(state);
    });
}

uint32_t CloseMtoM(MtoMSocket* socket, uint32_t channel) {
    return onLink(
        socket, channel,
        [&](SocketState& state) {
            const uint32_t address = state.record->nodeAddress;
            dropLink(state);  // a pending identity reply is not needed any more
            raise(state, kMtoMEventClosed, address, channel);
            return succeed(state);
        },
        Identity::Along);
}

uint32_t MtoM_SetInsideIPAdr(uint32_t address) {
    g_insideAddress = address;
    return kMtoMResultOk;
}

uint32_t MtoM_GetInsideIPAdr() {
    return g_insideAddress;
}

}  // extern "C"
