// The requests over an open link: project download (Communication, List, Password, FileWrite,
// Reset), node file read, feature question, screen save and memory-card file copy.
#include "tolnet/tolnet.h"

#include "call.h"
#include "file_copy.h"

#include <cstring>
#include <string>

using namespace outside::tolnet;
namespace nd = outside::nodes;

namespace {

// At most this many file numbers are tried by one file read.
constexpr uint32_t kMaxFileReadRange = 64;

// Sends one request and waits for its reply, turning the node's status into the call's result
// through nodeFailure or succeed. The caller's reply is filled on success alone.
uint32_t simpleRequest(SocketState& state, nd::RequestKind kind,
                       const std::vector<uint8_t>& payload, nd::Reply* reply = nullptr) {
    nd::Reply r = state.link.request(kind, payload, kRequestTimeout);
    if (r.status != nd::NodeStatus::Ok) return nodeFailure(state, r.status);
    if (reply) *reply = std::move(r);
    return succeed(state);
}

std::string orEmpty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

extern "C" {

// Starts a download by asking for the node's identity. Success sets the downloading flag that
// MtoMDLE_FileWrite requires; a failure leaves the flag as it was.
uint32_t MtoMDLE_Communication(MtoMSocket* socket, uint32_t channel) {
    return onLink(socket, channel, [&](SocketState& state) {
        const uint32_t result = simpleRequest(state, nd::RequestKind::Identity, {});
        if (result == kMtoMResultOk) state.downloading = true;
        return result;
    });
}

uint32_t MtoMDLE_List(MtoMSocket* socket, uint32_t channel, const uint32_t request[3],
                      uint32_t* isProtected, uint32_t* second, uint32_t* third) {
    return onLink(socket, channel, [&](SocketState& state) {
        // The second and third words of the request are not looked at. The protection flag needs a
        // place to go, while the two other outputs may be null.
        if (request == nullptr || request[0] != kMtoMProjectFileKind || isProtected == nullptr)
            return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        nd::Reply reply;
        nd::Reply r = state.link.request(nd::RequestKind::ProjectProtection, {}, kRequestTimeout);
        // Caught ahead of the general failure so that the caller can tell a node that has no such
        // information from a broken exchange. The protection output keeps its old value here.
        if (r.status == nd::NodeStatus::NoProtectionInfo)
            return fail(state, kMtoMResultNode, kMtoMErrorNoProtectionInfo);
        if (r.status != nd::NodeStatus::Ok) return nodeFailure(state, r.status);
        nd::ByteReader in(r.payload);
        const uint32_t flag = in.u32();
        // The caller's variable is written after this check, so a malformed reply leaves it
        // untouched.
        if (!in.done()) return nodeFailure(state, nd::NodeStatus::BadReply);
        *isProtected = flag;
        if (second) *second = 0;
        if (third) *third = 0;
        return succeed(state);
    });
}

uint32_t MtoMDLE_Password(MtoMSocket* socket, uint32_t channel, const uint8_t block[24],
                          uint32_t* accepted) {
    return onLink(socket, channel, [&](SocketState& state) {
        if (block == nullptr) return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        // The array size in the signature is not enforced by the language: the caller must supply
        // kPasswordBlockSize readable bytes. The node gets them followed by one zero byte.
        std::vector<uint8_t> payload(block, block + nd::kPasswordBlockSize);
        payload.push_back(0);
        const uint32_t result = simpleRequest(state, nd::RequestKind::ProjectPassword, payload);
        // Zero stands for accepted. Any failed request gives 1, a lost link as well as a wrong
        // password, so the last error is needed to tell them apart. A null block returns earlier
        // and leaves this output unwritten.
        if (accepted) *accepted = result == kMtoMResultOk ? 0 : 1;
        return result;
    });
}

uint32_t MtoMDLE_FileWrite(MtoMSocket* socket, uint32_t channel, const uint32_t request[2],
                           uint32_t length, const void* image) {
    return onLink(socket, channel, [&](SocketState& state) {
        if (request == nullptr || request[0] != kMtoMProjectFileKind || image == nullptr ||
            length > nd::kMaxPayload)
            return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        // Comes after the parameter check, so a bad request is reported as such even when no
        // download was started.
        if (!state.downloading) return fail(state, kMtoMResultSequence, kMtoMErrorSequence);
        const auto* bytes = static_cast<const uint8_t*>(image);
        const uint32_t result = simpleRequest(state, nd::RequestKind::ProjectDownload,
                                              std::vector<uint8_t>(bytes, bytes + length));
        if (result == kMtoMResultOk) raise(state, kMtoMEventTransferred, length, channel);
        return result;
    });
}

uint32_t MtoMDLE_Reset(MtoMSocket* socket, uint32_t channel) {
    return onLink(socket, channel, [&](SocketState& state) {
        // Cleared before the request goes out, so the download is over even if the reset fails.
        // MtoMDLE_FileWrite then gives the sequence error until MtoMDLE_Communication succeeds
        // again.
        state.downloading = false;
        return simpleRequest(state, nd::RequestKind::Reset, {});
    });
}

// Tries the file numbers from request[1] to request[2] in turn and hands over the first one the
// node has. When it has none of them the result is still Ok, with a count of 0.
uint32_t MtoMDLE_FileRead(MtoMSocket* socket, uint32_t channel, const uint32_t request[3],
                          uint32_t* count, uint32_t answer[4], void* buffer, uint32_t bufferSize) {
    return onLink(socket, channel, [&](SocketState& state) {
        // Both ends of the range are included: 1 to 64 passes (difference 63) and 1 to 65 is
        // refused. The order of the ends is tested before the subtraction, which would otherwise
        // wrap around. The upper limit keeps each number within the 16 bits sent.
        if (request == nullptr || request[0] != kMtoMProjectFileKind || count == nullptr ||
            answer == nullptr || buffer == nullptr || request[1] > request[2] ||
            request[2] - request[1] >= kMaxFileReadRange || request[2] > 0xFFFF)
            return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        *count = 0;
        std::memset(answer, 0, 4 * sizeof(uint32_t));
        for (uint32_t number = request[1]; number <= request[2]; ++number) {
            nd::ByteWriter w;
            w.u16(static_cast<uint16_t>(number));
            nd::Reply r =
                state.link.request(nd::RequestKind::ProjectRead, w.data(), kRequestTimeout);
            // A missing number moves on to the next one; any other failure ends the search.
            if (r.status == nd::NodeStatus::NoSuchFile) continue;
            if (r.status != nd::NodeStatus::Ok) return nodeFailure(state, r.status);
            // Checked before the copy, so nothing is written to a buffer that is too small, and
            // the count and answer stay zero.
            if (r.payload.size() > bufferSize)
                return fail(state, kMtoMResultBufferTooSmall, kMtoMErrorBufferTooSmall);
            if (!r.payload.empty()) std::memcpy(buffer, r.payload.data(), r.payload.size());
            *count = 1;
            // The data lies at the start of the caller's buffer: its offset stands where a
            // pointer to it would.
            answer[0] = kMtoMProjectFileKind;
            // The number actually found, which can be higher than the first one asked for.
            answer[1] = number;
            answer[2] = static_cast<uint32_t>(r.payload.size());
            answer[3] = 0;
            raise(state, kMtoMEventTransferred, answer[2], channel);
            break;
        }
        return succeed(state);
    });
}

// The answer is the result itself: a feature the node refuses comes back as a node failure with
// the reason in the last error.
uint32_t MtoMDLE_Support(MtoMSocket* socket, uint32_t channel, const char* feature) {
    return onLink(socket, channel, [&](SocketState& state) {
        if (feature == nullptr) return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        nd::ByteWriter w;
        w.text(feature);
        return simpleRequest(state, nd::RequestKind::Support, w.data());
    });
}

uint32_t MtoMDLE_CF_JPEGSave(MtoMSocket* socket, uint32_t channel, const char* name,
                             uint32_t reserved) {
    return onLink(socket, channel, [&](SocketState& state) {
        if (name == nullptr) return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
        uint32_t response = 0;
        // Two separate outcomes: the status tells whether the exchange worked, the response what
        // the node said about the capture. A response other than kCaptureSaved becomes the last
        // error unchanged, which lets a caller recognise a busy node and try again.
        const nd::NodeStatus status = state.link.jpegSave(name, response, kRequestTimeout);
        if (status != nd::NodeStatus::Ok) return nodeFailure(state, status);
        if (response != nd::kCaptureSaved) return fail(state, kMtoMResultNode, response);
        return succeed(state);
    });
}

uint32_t MtoMDLE_FileReadCard(MtoMSocket* socket, uint32_t channel, const uint32_t request[3],
                              uint32_t* count, uint32_t info[4], const char* folder,
                              const char* name, const char* extension) {
    // A card read changes nothing on the node: it is sent before the open's identity reply is
    // read, and its reply used only when that node is the one configured.
    return onLink(
        socket, channel,
        [&](SocketState& state) {
            // The parts are joined as they stand, with no separator added: "data", "a" and ".csv"
            // give "dataa.csv". A caller passing a folder must end it with a slash, or put the
            // whole path in one part.
            const std::string destination =
                orEmpty(folder) + orEmpty(name) + orEmpty(extension);
            if (request == nullptr || count == nullptr || request[0] > 0xFFFF ||
                destination.empty())
                return fail(state, kMtoMResultParameter, kMtoMErrorParameter);
            *count = 0;
            if (info) std::memset(info, 0, 4 * sizeof(uint32_t));
            nd::NodeStatus status = nd::NodeStatus::Ok;
            const std::vector<uint8_t> payload = nd::NodeClient::cardFetchPayload(
                static_cast<uint16_t>(request[0]), request[1], request[2]);
            // Stays 0 when the request could not be sent, which is what the check after both
            // branches tests.
            uint32_t id = 0;
            if (state.identityUnsent) {
                // The open's identity request and this one in one write.
                state.identityUnsent = false;
                if (!state.link.sendBoth(nd::RequestKind::Identity, {}, nd::RequestKind::CardFetch,
                                         payload, state.pendingIdentity, id, status, kRequestTimeout)) {
                    // The next open is then told that this node has not been met, and its identity
                    // is asked again.
                    forgetNodeAt(state.address, state.where);
                    return nodeFailure(state, status);
                }
            } else {
                id = state.link.send(nd::RequestKind::CardFetch, payload, status, kRequestTimeout);
            }
            if (id == 0) return nodeFailure(state, status);
            uint32_t result = kMtoMResultOk;
            // Must come before the card reply is used: if the identity does not hold, the call
            // returns here and the destination file is not touched.
            if (!identitySettled(state, result)) return result;
            const nd::Reply reply = state.link.receive(id, kRequestTimeout);
            if (reply.status != nd::NodeStatus::Ok) return nodeFailure(state, reply.status);
            // The file is written straight from the reply.
            nd::NodeClient::CardFetched fetched;
            size_t offset = 0;
            // Sets the offset at which the file's bytes begin in the payload; everything from
            // there to the end is the file, possibly zero bytes.
            status = nd::NodeClient::decodeCardFetchedHead(reply.payload, fetched, offset);
            if (status != nd::NodeStatus::Ok) return nodeFailure(state, status);
            // No such file on the card is a success with a count of 0, and an existing destination
            // is left alone.
            if (!fetched.found) return succeed(state);
            const size_t size = reply.payload.size() - offset;
            if (!replaceFile(destination, reply.payload.data() + offset, size))
                return fail(state, kMtoMResultLocalFile, kMtoMErrorLocalFile);
            *count = 1;
            if (info) {
                std::string cardFolder, cardName;
                nd::splitCardPath(fetched.path, cardFolder, cardName);
                const auto prefix = nd::prefixOfKindCode(static_cast<uint16_t>(request[0]));
                info[0] = request[0];
                // The number is taken from the name the node reports, not from the request:
                // "ZL00007.CSV" for kind 0x4C5A gives 7. An unknown kind, or a name without a
                // number, gives 0.
                info[1] = prefix ? nd::numberOfCardFile(cardName, *prefix).value_or(0) : 0;
                info[2] = static_cast<uint32_t>(size);
                // Date in the high half, time in the low half: 0x1234 and 0x5678 would give
                // 0x12345678.
                info[3] = (uint32_t(fetched.time.date) << 16) | fetched.time.time;
            }
            raise(state, kMtoMEventTransferred, static_cast<uint32_t>(size), channel);
            return succeed(state);
        },
        Identity::Along);
}

}  // extern "C"
