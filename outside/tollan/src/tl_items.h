// The server's TL items: device accesses a client registers once (258) and then reads (260) and
// writes (261) by handle, and deletes (259); and the polling view (262). Handles and answer
// layouts: doc/formats/tl-items.md. Reads and writes that carry a database (an `SDBBall` with a
// handle) go to the engine (engine_requests.cpp); the others read the nodes on the queue that
// visits every node. Private to the server.
#pragma once

#include "tollan_catcher.h"

#include "tolapi/ball_command.h"
#include "tolapi/device_access_record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace outside::tollan {

class TollanServer;

inline constexpr uint32_t kTLItemUnknown = 9406;   // "Appointed parameter is illegal data"
inline constexpr uint32_t kTLItemsFull = 9342;     // "Insufficient OS resources..."
inline constexpr uint32_t kTLItemBadAccess = 9459;  // "Illegal Data Length (0 or Out of Range)"

class TLItemTable {
public:
    // The most items registered at once (a client that never deletes cannot exhaust the server).
    static constexpr size_t kMostItems = 65536;

    // Registers every access or none, for the client whose connection window is `owner` (0:
    // none known, kept until deleted): the handles, or the refusal's code in `code`.
    std::vector<tolapi::CTLItemHandle> add(const std::vector<tolapi::CDevSpecification>& specs,
                                           platform::HWND owner, uint32_t& code);
    // Deletes every handle or none: 0, or 9406 when one names no item.
    uint32_t remove(const std::vector<tolapi::CTLItemHandle>& handles);
    // The access behind a handle; none for an unknown id or a size that is not the item's.
    std::optional<tolapi::CDevSpecification> find(const tolapi::CTLItemHandle& handle) const;
    size_t size() const;
    // Deletes the items of every owner `alive` says is gone (its process died or its connection
    // closed without deleting them); returns how many. `alive` runs under the table's lock.
    size_t releaseGoneOwners(const std::function<bool(platform::HWND)>& alive);

private:
    struct Item {
        tolapi::CDevSpecification spec;
        platform::HWND owner = 0;
    };
    mutable std::mutex m_mutex;  // reads run on a node worker
    uint32_t m_nextId = 1;
    std::map<uint32_t, Item> m_items;
};

// The handles of a 260 or 261 ball (n at `countAt`, handles after it); false when they do not fit.
bool tlHandlesOf(BallView ball, uint32_t countAt, std::vector<tolapi::CTLItemHandle>& out);

// One item's outcome of a read or write, put into the ball's answer by the writers below.
struct TLItemOutcome {
    uint32_t result = 0;
    std::vector<uint8_t> data;  // a read's device data (the handle's size) when result is 0
};
// 260's answer: 56 n; 60 n results; per item a length and its data. False when it does not fit.
bool putTLReadAnswer(BallView ball, const std::vector<TLItemOutcome>& items);
// 261's answer: 60 n; 64 n results.
bool putTLWriteAnswer(BallView ball, const std::vector<TLItemOutcome>& items);
// The values of 261's items (after the handles): one span per item, checked against the
// handle's size; false when a length or a value does not fit.
bool tlWriteValuesOf(BallView ball, const std::vector<tolapi::CTLItemHandle>& handles,
                     std::vector<std::vector<uint8_t>>& out);

// The kinds answered by the server itself (a read or write without a database on the queue that
// visits every node): the answer code.
// 258 registers for the client whose connection window is `owner` (see TLItemTable::add).
uint32_t registerTLItems(TollanServer& server, BallView& ball, platform::HWND owner);
uint32_t deleteTLItems(TollanServer& server, BallView& ball);
uint32_t readTLItems(TollanServer& server, BallView& ball);
uint32_t writeTLItems(TollanServer& server, BallView& ball);
uint32_t pollingView(TollanServer& server, BallView& ball);

}  // namespace outside::tollan
