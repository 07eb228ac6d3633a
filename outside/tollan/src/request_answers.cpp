// The answers of the server to each request kind. Every size, count and text of a ball comes from
// another process: each is checked against the ball's real size before it is used, and a ball
// that does not hold what it claims is answered with kMalformedBallCode.
#include "tollan_catcher.h"
#include "tl_items.h"

#include "engine_link.h"
#include "node_serving.h"

#include "tollan/own_requests.h"
#include "tollan/tollan_server.h"

#include "tolapi/access_level.h"
#include "tolapi/ball_command.h"
#include "tolapi/ball_header.h"
#include "tolapi/environment.h"
#include "tolapi/published_tables.h"
#include "tolapi/system_log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace outside::tollan {

using tolapi::DWORD;

uint32_t BallView::u32(uint32_t offset) const {
    uint32_t value = 0;
    if (fits(offset, 4)) std::memcpy(&value, m_data + offset, 4);
    return value;
}
uint16_t BallView::u16(uint32_t offset) const {
    uint16_t value = 0;
    if (fits(offset, 2)) std::memcpy(&value, m_data + offset, 2);
    return value;
}
void BallView::put32(uint32_t offset, uint32_t value) {
    if (fits(offset, 4)) std::memcpy(m_data + offset, &value, 4);
}
void BallView::put16(uint32_t offset, uint16_t value) {
    if (fits(offset, 2)) std::memcpy(m_data + offset, &value, 2);
}

// Device values as the ball carries them: bits packed 16 to a word, low bit first; 16-bit or
// 32-bit words.
void packValues(const std::vector<uint32_t>& values, uint8_t unit, uint8_t* out, uint32_t bytes) {
    std::memset(out, 0, bytes);
    for (size_t i = 0; i < values.size(); ++i) {
        if (unit == tolapi::PackUnitBit) {
            if (i / 8 < bytes && values[i] != 0) out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        } else if (unit == tolapi::PackUnitWord16) {
            if (2 * i + 2 <= bytes) {
                const uint16_t v = static_cast<uint16_t>(values[i]);
                std::memcpy(out + 2 * i, &v, 2);
            }
        } else if (4 * i + 4 <= bytes) {
            std::memcpy(out + 4 * i, &values[i], 4);
        }
    }
}

std::vector<uint32_t> unpackValues(const uint8_t* in, uint8_t unit, uint16_t count) {
    std::vector<uint32_t> values(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (unit == tolapi::PackUnitBit) {
            values[i] = (in[i / 8] >> (i % 8)) & 1u;
        } else if (unit == tolapi::PackUnitWord16) {
            uint16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            values[i] = v;
        } else {
            std::memcpy(&values[i], in + 4 * i, 4);
        }
    }
    return values;
}

uint32_t nodeResultCode(NodeResult result) {
    switch (result) {
        case NodeResult::Ok:
            return 0;
        case NodeResult::NotInPlant:
            return 9470;  // "Unable to connect to designated Node"
        case NodeResult::NoAnswer:
            return 9506;  // "Response Time-Out"
        case NodeResult::NoSuchDevice:
            return 9509;  // "Illegal Device"
        case NodeResult::OutOfRange:
            return 9511;  // "This address is out of range."
        case NodeResult::BadRequest:
            return 9459;  // "Illegal Data Length (0 or Out of Range)"
        default:
            return 9513;  // "Transmitted Message Error"
    }
}

namespace {

constexpr uint32_t kBackupBlock = 4096;
constexpr uint16_t kWriteTLItemsKind = 261;
constexpr uint16_t kDatabaseSurfaceKind = 266;

uint32_t codeOf(NodeResult result) {
    return nodeResultCode(result);
}

tolapi::CDevSpecification specAt(const BallView& ball, uint32_t offset) {
    tolapi::CDevSpecification spec{};
    std::memcpy(&spec, const_cast<BallView&>(ball).at(offset), sizeof spec);
    return spec;
}


bool validAccess(const tolapi::CDevSpecification& spec) {
    return spec.packUnit <= tolapi::PackUnitWord32 && spec.count != 0;
}

// Kind 5: the main specification's data after the command block; each compound entry is read
// too and gets its own result.
uint32_t readDevices(TollanServer& server, BallView& ball) {
    if (!ball.fits(0, 92)) return kMalformedBallCode;
    const uint32_t n = ball.u32(88);
    if (n > (ball.size() - 92) / 40) return kMalformedBallCode;
    const uint32_t dataOffset = 92 + 40 * n;
    const tolapi::CDevSpecification spec = specAt(ball, 56);
    if (!validAccess(spec)) return 9459;
    const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    if (!ball.fits(dataOffset, bytes)) return kMalformedBallCode;
    if (tolapi::IsActionDev(&spec)) return kNotAvailableCode;
    for (uint32_t i = 0; i < n; ++i) {
        const tolapi::CDevSpecification entry = specAt(ball, 92 + 40 * i);
        std::vector<uint32_t> ignored;
        const uint32_t result =
            validAccess(entry) ? codeOf(server.plant().readDevice(
                                     entry.nodeAddress, entry.device.devCode, entry.device.address,
                                     entry.packUnit, entry.count, ignored))
                               : 9459;
        ball.put32(static_cast<uint32_t>(tolapi::compoundResultOffset(i)), result);
    }
    std::vector<uint32_t> values;
    const uint32_t code =
        codeOf(server.plant().readDevice(spec.nodeAddress, spec.device.devCode, spec.device.address,
                                         spec.packUnit, spec.count, values));
    if (code != 0) return code;
    packValues(values, spec.packUnit, ball.at(dataOffset), bytes);
    ball.put32(24, 68 + 40 * n + bytes);
    return 0;
}

uint32_t writeAction(TollanServer& server, const tolapi::CDevSpecification& spec,
                     const uint8_t* data, uint32_t bytes) {
    std::vector<uint8_t> record;
    if (!server.tables().findAction(spec.device.address, record)) return 9426;
    tolapi::CAction action;
    std::memcpy(&action, record.data(), sizeof action);
    if (server.actionWriter() == nullptr) {
        tolapi::OutputLog(1, "TOLLAN: no action-module driver for action ", action.Name);
        return 9425;
    }
    return server.actionWriter()->writeAction(
        *reinterpret_cast<const tolapi::CAction*>(record.data()), spec, data, bytes);
}

// Kind 6.
uint32_t writeDevices(TollanServer& server, BallView& ball) {
    if (!ball.fits(0, 92)) return kMalformedBallCode;
    const tolapi::CDevSpecification spec = specAt(ball, 60);
    if (!validAccess(spec)) return 9459;
    const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    const uint64_t requestEnd = 24ull + ball.u32(24);
    if (!ball.fits(92, bytes) || requestEnd < 92ull + bytes) return kMalformedBallCode;
    if (tolapi::IsActionDev(&spec)) return writeAction(server, spec, ball.at(92), bytes);
    const std::vector<uint32_t> values = unpackValues(ball.at(92), spec.packUnit, spec.count);
    return codeOf(server.plant().writeDevice(spec.nodeAddress, spec.device.devCode,
                                             spec.device.address, spec.packUnit, values));
}

#pragma pack(push, 1)
// The property block of kind 7 from offset 36; the node's property record follows at its byte 76.
struct NodePropertyAnswer {
    DWORD Size;        // of this block
    DWORD State;       // 1 the node answered
    DWORD PLCType;     // as the node reports it
    DWORD BackupSize;  // bytes of its backup memory
};
#pragma pack(pop)
static_assert(sizeof(NodePropertyAnswer) == 16);
inline constexpr uint32_t kNodeRecordOffset = 76;
// The short form of the record is what fits in the 260-byte answer after byte 76.
static_assert(kNodeRecordOffset + tolapi::kNodePropertyShortSize <= tolapi::kNodePropertyAnswerMax);
// A node that does not answer a property request: "Remote Access Error(connection error)".
inline constexpr uint32_t kNodeSilentCode = 9790;

uint32_t nodeProperty(TollanServer& server, BallView& ball) {
    if (!ball.fits(36, kNodeRecordOffset + tolapi::kNodePropertyShortSize)) return kMalformedBallCode;
    const uint32_t ip = ball.u32(32);
    NodeIdentity identity;
    const bool answered = server.plant().identity(ip, identity) == NodeResult::Ok;
    NodePropertyAnswer answer{sizeof answer, answered ? 1u : 0u, identity.type, identity.backupSize};
    std::memset(ball.at(36), 0, kNodeRecordOffset + tolapi::kNodePropertyShortSize);
    std::memcpy(ball.at(36), &answer, sizeof answer);
    if (!answered) return kNodeSilentCode;
    // Name, address and type from the node; what only a project knows stays 0.
    tolapi::CNodeProperty record{};
    record.Size = tolapi::kNodePropertyShortSize;
    record.IPAdr = ip;
    record.PLCType = identity.type;
    std::strncpy(record.NodeName, identity.name.c_str(), sizeof record.NodeName - 1);
    std::memcpy(ball.at(36 + kNodeRecordOffset), &record, tolapi::kNodePropertyShortSize);
    return 0;
}

uint32_t loadProject(TollanServer& server, BallView& ball) {
    if (!ball.fits(36, 256)) return kMalformedBallCode;
    const char* path = reinterpret_cast<const char*>(ball.at(36));
    if (std::memchr(path, 0, 256) == nullptr) return kMalformedBallCode;
    std::string error;
    const uint32_t code = server.loadProject(path, error);
    return code;
}

// The logged-data kind (2-7) a backup read's item code asks for; 0 for the backup memory itself
// (item code 338, and any code the reads do not use).
uint16_t loggedKindOf(uint16_t itemCode) {
    static constexpr uint16_t kLoggedItemCodes[] = {332, 84, 83, 65, 321, 577};  // kinds 2..7
    for (uint16_t i = 0; i < std::size(kLoggedItemCodes); ++i)
        if (kLoggedItemCodes[i] == itemCode) return static_cast<uint16_t>(i + 2);
    return 0;
}

// Kind 12 for logged data: block n of the node's CSV text of that kind.
uint32_t loggedRead(TollanServer& server, BallView& ball, uint32_t ip, uint16_t kind) {
    const uint64_t offset = uint64_t{ball.u32(44)} * kBackupBlock;
    if (offset > UINT32_MAX) return 9511;
    if (!ball.fits(56, kBackupBlock)) return kMalformedBallCode;
    std::vector<uint8_t> bytes;
    uint32_t total = 0;
    const uint32_t code = codeOf(server.plant().readLogged(ip, kind, static_cast<uint32_t>(offset),
                                                           kBackupBlock, bytes, total));
    if (code != 0) return code;
    if (bytes.size() > kBackupBlock) return 9513;
    if (!bytes.empty()) std::memcpy(ball.at(56), bytes.data(), bytes.size());
    ball.put16(52, kBackupBlock);
    ball.put16(54, static_cast<uint16_t>(bytes.size()));
    ball.put16(50, offset + bytes.size() < total ? 1 : 0);
    return 0;
}

// Kind 12: block n of the backup memory, 4096 bytes each, or of the logged data its item code
// names.
uint32_t backupRead(TollanServer& server, BallView& ball) {
    if (!ball.fits(0, 56)) return kMalformedBallCode;
    const uint32_t ip = ball.u32(32);
    if (const uint16_t kind = loggedKindOf(ball.u16(48)); kind != 0)
        return loggedRead(server, ball, ip, kind);
    NodeIdentity identity;
    uint32_t code = codeOf(server.plant().identity(ip, identity));
    if (code != 0) return code;
    const uint64_t offset = uint64_t{ball.u32(44)} * kBackupBlock;
    if (offset > identity.backupSize) return 9511;
    const uint32_t length =
        static_cast<uint32_t>(std::min<uint64_t>(kBackupBlock, identity.backupSize - offset));
    if (!ball.fits(56, length)) return kMalformedBallCode;
    std::vector<uint8_t> bytes;
    if (length > 0) {
        code = codeOf(server.plant().readBackup(ip, static_cast<uint32_t>(offset), length, bytes));
        if (code != 0) return code;
        if (bytes.size() != length) return 9513;
        std::memcpy(ball.at(56), bytes.data(), length);
    }
    ball.put16(52, kBackupBlock);
    ball.put16(54, static_cast<uint16_t>(length));
    ball.put16(50, offset + length < identity.backupSize ? 1 : 0);
    return 0;
}

// Kind 19: one block of a file written to the backup memory at block n.
uint32_t backupWrite(TollanServer& server, BallView& ball) {
    if (!ball.fits(0, 60)) return kMalformedBallCode;
    const uint32_t blockBytes = ball.u32(52);
    const uint64_t requestEnd = 24ull + ball.u32(24);
    if (blockBytes > kBackupBlock || !ball.fits(60, blockBytes) || requestEnd < 60ull + blockBytes)
        return kMalformedBallCode;
    const uint32_t ip = ball.u32(32);
    NodeIdentity identity;
    const uint32_t code = codeOf(server.plant().identity(ip, identity));
    if (code != 0) return code;
    const uint64_t offset = uint64_t{ball.u32(44)} * kBackupBlock;
    if (ball.u32(56) > identity.backupSize || offset + blockBytes > identity.backupSize)
        return 9359;
    if (blockBytes == 0) return 0;
    const std::vector<uint8_t> bytes(ball.at(60), ball.at(60) + blockBytes);
    return codeOf(server.plant().writeBackup(ip, static_cast<uint32_t>(offset), bytes));
}

// Kind 13: every node of the plant, with state 1 for those that answered.
uint32_t findNodes(TollanServer& server, BallView& ball) {
    if (!ball.fits(36, 8)) return kMalformedBallCode;
    const uint32_t room = (ball.size() - 44) / 12;
    uint32_t count = 0;
    uint32_t answered = 0;
    for (const PlantNode& node : server.plant().nodes()) {
        if (count == room) break;
        NodeIdentity identity;
        const bool ok = server.plant().identity(node.ip, identity) == NodeResult::Ok;
        answered += ok ? 1 : 0;
        const uint32_t entry = 44 + 12 * count;
        ball.put32(entry, ok ? 1 : 0);
        ball.put32(entry + 4, 0);
        ball.put32(entry + 8, node.ip);
        ++count;
    }
    ball.put32(32, answered);
    ball.put32(36, 0);
    ball.put32(40, count);
    return 0;
}

uint32_t remoteLogon(TollanServer& server, BallView& ball, bool logon) {
    if (!ball.fits(0, 44)) return kMalformedBallCode;
    if (!logon) {
        server.setAccessLevel(server.levelWithoutCode());
        return 0;
    }
    char code[9] = {};
    std::memcpy(code, ball.at(36), 8);
    tolapi::CEnvironment environment;
    tolapi::CWP codes(&environment);
    const DWORD level = codes.CompareCodeRegistry(code);
    std::memset(code, 0, sizeof code);
    if (level == 0) {
        tolapi::OutputLog(1, "TOLLAN: remote logon refused", nullptr);
        return 9406;
    }
    server.setAccessLevel(level);
    return 0;
}

// Kind 20: the status of a node; the state DWORD at 48 is 1 when it answers.
uint32_t isQuery(TollanServer& server, BallView& ball) {
    if (!ball.fits(0, 80)) return kMalformedBallCode;
    if (ball.u32(44) != 1) return 9373;
    NodeIdentity identity;
    const bool ok = server.plant().identity(ball.u32(32), identity) == NodeResult::Ok;
    ball.put32(36, 44);
    ball.put32(48, ok ? 1 : 0);
    ball.put32(52, identity.type);
    return 0;
}

// Saving the database settings into a project file: the settings belong to the database engine,
// and a server without one holds none, so there is nothing to write. The path must still be a
// terminated text within its field.
uint32_t saveDatabaseSettings(BallView ball) {
    constexpr size_t kPathOffset = 24 + sizeof(tolapi::CBallBodyHead);
    constexpr size_t kPathSize = sizeof(tolapi::CSaveDBBody::Path);
    if (!ball.fits(kPathOffset, kPathSize)) return kMalformedBallCode;
    if (memchr(ball.at(kPathOffset), 0, kPathSize) == nullptr) return kMalformedBallCode;
    return 0;
}

// The right a request kind needs (the bits of the access level); 0 for logon and logoff, which
// are themselves the check of a code.
uint32_t neededRight(uint16_t kind) {
    switch (kind) {
        case tolapi::BallWriteDevice:
        case tolapi::BallBackupDataWrite:
        case kOwnCardWrite:
        case kOwnCardCapture:
            return 4;
        case tolapi::BallLoadNetworkProject:
            return 8;
        // A database's settings saved, its field table changed, records written (the
        // polling controls of kind 267 are checked with their code).
        case tolapi::BallSaveDB:
        case kDatabaseSurfaceKind:
        case kWriteTLItemsKind:
            return 4;
        case tolapi::BallRemoteLogon:
        case tolapi::BallRemoteLogoff:
            return 0;
        default:
            return 2;
    }
}

}  // namespace

uint32_t checkBall(TollanServer& server, BallView ball) {
    if (std::memcmp(ball.at(0), tolapi::kBallMagic, 4) != 0) return kMalformedBallCode;
    // The request size may not claim more than the ball holds.
    if (ball.u32(24) > ball.size() - 24) return kMalformedBallCode;
    // Clients check the level before they send, but a ball is any process's word: the server
    // checks again.
    const uint32_t right = neededRight(ball.u16(4));
    if (right != 0 && (server.accessLevel() & right) == 0)
        return right == 2 ? 9368 : right == 4 ? 9369 : 9370;
    return 0;
}

bool nodeQueueOf(BallView ball, uint32_t& key) {
    switch (ball.u16(4)) {
        case tolapi::BallReadDevice:
        case tolapi::BallWriteDevice: {
            const uint32_t offset = ball.u16(4) == tolapi::BallReadDevice ? 56 : 60;
            if (!ball.fits(offset, sizeof(tolapi::CDevSpecification))) return false;
            // A database's records (a handle in the SDBBall) are the engine's, not the node's.
            if (ball.u32(offset - 24) != 0) return false;
            const tolapi::CDevSpecification spec = specAt(ball, offset);
            if (tolapi::IsActionDev(&spec)) return false;  // actions live in the server
            key = spec.nodeAddress;
            break;
        }
        case tolapi::BallGetNodeProperty:
        case tolapi::BallBackupDataRead:
        case tolapi::BallBackupDataWrite:
        case tolapi::BallIs:
        // The own kinds' bodies start with the node's address as well.
        case kOwnCardList:
        case kOwnCardRead:
        case kOwnCardCapture:
        case kOwnCardWrite:
        case kOwnNodeClock:
            if (!ball.fits(32, 4)) return false;
            key = ball.u32(32);
            break;
        case tolapi::BallFindNode:
            key = kEveryNodeKey;
            return true;
        // TL items may lie on several nodes: they share the queue that visits every node.
        // Those of a database (a handle in the SDBBall) are the engine's.
        case tolapi::BallReadTLItems:
            if (!ball.fits(32, 4) || ball.u32(32) != 0) return false;
            key = kEveryNodeKey;
            return true;
        case tolapi::BallWriteTLItems:
            if (!ball.fits(36, 4) || ball.u32(36) != 0) return false;
            key = kEveryNodeKey;
            return true;
        case tolapi::BallPollingView: {
            // A view with a device polls that device's node once.
            if (!ball.fits(292, sizeof(tolapi::CDevSpecification))) return false;
            const tolapi::CDevSpecification spec = specAt(ball, 292);
            if (spec.count == 0) return false;
            key = spec.nodeAddress;
            break;
        }
        default:
            return false;
    }
    // Address 0 names no node; it shares the queue of searches rather than getting one.
    return true;
}

bool plainReadOf(BallView ball, PlainRead& out) {
    if (ball.u16(4) != tolapi::BallReadDevice || !ball.fits(0, 92) || ball.u32(88) != 0)
        return false;
    const tolapi::CDevSpecification spec = specAt(ball, 56);
    if (!validAccess(spec) || tolapi::IsActionDev(&spec)) return false;
    const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    if (!ball.fits(92, bytes)) return false;
    out = PlainRead{spec.nodeAddress, spec.device.devCode, spec.device.address, spec.packUnit,
                    spec.count,       92,                  bytes};
    return true;
}

uint32_t answerPlainRead(BallView ball, const PlainRead& read, uint16_t status,
                         const uint8_t* payload, size_t size) {
    uint32_t code = codeOf(PlantLink::resultOf(status));
    // The node sends a byte per bit and little-endian words, as the ball carries words.
    const size_t each = read.unit == tolapi::PackUnitBit      ? 1
                        : read.unit == tolapi::PackUnitWord16 ? 2
                                                              : 4;
    if (code == 0 && size != each * read.count) code = codeOf(NodeResult::NoAnswer);
    if (code != 0) return code;
    uint8_t* out = ball.at(read.dataOffset);
    if (read.unit == tolapi::PackUnitBit) {
        std::memset(out, 0, read.bytes);
        for (size_t i = 0; i < read.count && i / 8 < read.bytes; ++i)
            if (payload[i] != 0) out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    } else {
        std::memcpy(out, payload, std::min<size_t>(size, read.bytes));
    }
    ball.put32(24, 68 + read.bytes);
    return 0;
}

uint32_t answerBall(TollanServer& server, BallView ball) {
    if (const uint32_t refused = checkBall(server, ball)) return refused;
    return answerKind(server, ball);
}

uint32_t answerKind(TollanServer& server, BallView ball) {
    switch (ball.u16(4)) {
        case tolapi::BallReadDevice:
            return readDevices(server, ball);
        case tolapi::BallWriteDevice:
            return writeDevices(server, ball);
        case tolapi::BallGetNodeProperty:
            return nodeProperty(server, ball);
        case tolapi::BallLoadNetworkProject:
            return loadProject(server, ball);
        case tolapi::BallBackupDataRead:
            return backupRead(server, ball);
        case tolapi::BallFindNode:
            return findNodes(server, ball);
        case tolapi::BallRemoteLogon:
            return remoteLogon(server, ball, true);
        case tolapi::BallRemoteLogoff:
            return remoteLogon(server, ball, false);
        case tolapi::BallBackupDataWrite:
            return backupWrite(server, ball);
        case tolapi::BallIs:
            return isQuery(server, ball);
        case tolapi::BallSaveDB:
            return saveDatabaseSettings(ball);
        case tolapi::BallRegistTLItems:
            // Without the caller known (OnCatchBall names it) the items stay until deleted.
            return registerTLItems(server, ball, 0);
        case tolapi::BallDeleteTLItems:
            return deleteTLItems(server, ball);
        case tolapi::BallReadTLItems:
            return readTLItems(server, ball);
        case tolapi::BallWriteTLItems:
            return writeTLItems(server, ball);
        case tolapi::BallPollingView:
            return pollingView(server, ball);
        default:
            if (isOwnRequestKind(ball.u16(4))) return answerOwnRequest(server, ball);
            // Databases wait for the database engine.
            return kNotAvailableCode;
    }
}

int TollanCatcher::OnCatchBall(tolapi::DWORD throwerSlot, void* ball) {
    const tolapi::DWORD size = GetCaughtBallSize(throwerSlot);
    if (ball == nullptr || size < 32) return 9332;  // no room even for the answer code
    BallView view(static_cast<uint8_t*>(ball), size);
    const uint32_t refused = checkBall(m_server, view);
    uint32_t key = 0;
    NodeServing* serving = m_server.nodeServing();
    const tolapi::CConnectorContents* slot = WyrGetConnector(throwerSlot);
    // A ball caught inside another answer comes from an action module waiting in its WriteAction
    // on this thread: the workers' answers reach this thread only through the serving loop, which
    // waits for that WriteAction, so the nested ball is answered here and now.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depthGuard(m_catchDepth);
    const bool nested = m_catchDepth > 1;
    // Only nodes of the plant get a queue: an unknown address is answered at once.
    if (!nested && refused == 0 && serving != nullptr && slot != nullptr && nodeQueueOf(view, key) &&
        (key == kEveryNodeKey || m_server.plant().hasNode(key))) {
        // A node that does not answer must not hold up the others: its worker answers a copy.
        NodeRequest request = serving->take(size);
        std::memcpy(request.ball.data(), ball, size);
        request.throwerSlot = throwerSlot;
        request.connectorId = slot->connectorId;
        request.generation = slot->generation;
        serving->submit(key, std::move(request));
        // A plain read to a quick node is answered before the send returns.
        serving->finishQuickly(key, [this](NodeRequest& answered) { deliver(answered); });
        return 0;
    }
    if (refused == 0 && slot != nullptr && EngineLink::isEngineBall(view)) {
        EngineLink* engine = m_server.engine();
        uint32_t code = kNotAvailableCode;
        // Without an engine a database request is answered as before; with one, it is held
        // until the engine's completion comes.
        if (engine == nullptr && view.u16(4) == tolapi::BallSaveDB) code = answerKind(m_server, view);
        if (engine != nullptr && engine->submit(*this, throwerSlot, *slot, view, code)) return 0;
        finish(throwerSlot, view, code);
        return 0;
    }
    if (refused == 0 && slot != nullptr && view.u16(4) == tolapi::BallRegistTLItems) {
        // Items belong to the client that registered them: they go when its connection does.
        finish(throwerSlot, view, registerTLItems(m_server, view, slot->window));
        return 0;
    }
    finish(throwerSlot, view, refused != 0 ? refused : answerKind(m_server, view));
    return 0;
}

void TollanCatcher::deliver(NodeRequest& request) {
    if (!HoldsBall(request.throwerSlot, request.connectorId, request.generation)) return;
    void* ball = GatReleaseBall(request.throwerSlot);
    const tolapi::DWORD size = GetCaughtBallSize(request.throwerSlot);
    if (ball == nullptr || size != request.ball.size()) return;
    std::memcpy(ball, request.ball.data(), size);
    finish(request.throwerSlot, BallView(static_cast<uint8_t*>(ball), size), request.code);
}

void TollanCatcher::finish(tolapi::DWORD throwerSlot, BallView view, uint32_t code) {
    view.put32(28, code);
    // Clients judge TL-item answers by the ball result alone: their failure travels there too.
    const uint16_t kind = view.u16(4);
    const bool byBallResult = kind >= tolapi::BallRegistTLItems && kind <= tolapi::BallWriteTLItems;
    if (code != 0) {
        const std::string text =
            "kind " + std::to_string(view.u16(4)) + " answered " + std::to_string(code);
        tolapi::OutputLog(1, "TOLLAN: request ", text.c_str());
    }
    ReleaseBall(throwerSlot, byBallResult ? code : 0);
}

uint32_t writeNodeText(TollanServer& server, uint32_t writer, uint16_t deviceCode,
                       uint16_t deviceAddress, const std::string& text) {
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = writer;
    spec.device = {deviceCode, deviceAddress};
    spec.setKindPack(tolapi::makeKindPack(tolapi::DeviceClassString, tolapi::PackUnitWord16));
    spec.count = static_cast<tolapi::WORD>(std::min<size_t>((text.size() + 1) / 2, 0xFFFF));
    if (!tolapi::IsActionDev(&spec)) return 9459;
    return writeAction(server, spec, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<uint32_t>(text.size()));
}

}  // namespace outside::tollan
