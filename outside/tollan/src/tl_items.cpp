// TL items: the item table and the answers of kinds 258 to 262 that the server gives itself.
#include "tl_items.h"

#include "tollan/plant_link.h"
#include "tollan/tollan_server.h"

#include "tolapi/controller_types.h"

#include <cstring>

namespace outside::tollan {

namespace {

constexpr uint32_t kCountAt = 32;         // 258 and 259: n, then the bodies from 36
constexpr uint32_t kReadCountAt = 56;     // 260
constexpr uint32_t kWriteCountAt = 60;    // 261
constexpr uint32_t kViewNameAt = 32;      // 262
constexpr uint32_t kViewNameSize = 256;
// The name field ends at 32 + 256 = 288; the four bytes from there up to the access are not read
// here.
constexpr uint32_t kViewSpecAt = 292;

bool validItem(const tolapi::CDevSpecification& spec) {
    return spec.packUnit <= tolapi::PackUnitWord32 && spec.count != 0;
}

// This size goes into the handle as DataSize and is worked out again in find, so both must use the
// same formula.
uint32_t itemSize(const tolapi::CDevSpecification& spec) {
    return tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
}

}  // namespace

// ---- The table ---------------------------------------------------------------------------------

std::vector<tolapi::CTLItemHandle> TLItemTable::add(
    const std::vector<tolapi::CDevSpecification>& specs, platform::HWND owner, uint32_t& code) {
    code = 0;
    // The whole list is checked before anything is stored, so one bad access registers none of
    // them.
    for (const tolapi::CDevSpecification& spec : specs) {
        // Actions live in the server and are written through their modules, not as items.
        if (!validItem(spec) || tolapi::IsActionDev(&spec)) {
            code = kTLItemBadAccess;
            return {};
        }
    }
    std::lock_guard lock(m_mutex);
    // Counts the whole batch under the same lock that covers the inserts, so two callers at once
    // cannot exceed the limit together.
    if (m_items.size() + specs.size() > kMostItems) {
        code = kTLItemsFull;
        return {};
    }
    std::vector<tolapi::CTLItemHandle> handles;
    for (const tolapi::CDevSpecification& spec : specs) {
        // Ids are never reused while the server runs, so a deleted item's handle names nothing.
        const uint32_t id = m_nextId++;
        // When the counter wraps to 0 it goes on at 1, so wrapping never gives an item the id 0.
        if (m_nextId == 0) m_nextId = 1;
        m_items[id] = Item{spec, owner};
        handles.push_back(tolapi::CTLItemHandle{id, itemSize(spec), {spec.nodeAddress, 0}});
    }
    return handles;
}

// Looks up every handle before erasing any, so one unknown handle leaves the table as it was. A
// handle listed twice is no error, because the second erase finds nothing. Only Id counts here,
// not DataSize.
uint32_t TLItemTable::remove(const std::vector<tolapi::CTLItemHandle>& handles) {
    std::lock_guard lock(m_mutex);
    for (const tolapi::CTLItemHandle& handle : handles)
        if (m_items.count(handle.Id) == 0) return kTLItemUnknown;
    for (const tolapi::CTLItemHandle& handle : handles) m_items.erase(handle.Id);
    return 0;
}

// Returns a copy, so callers can talk to the plant without holding the table's lock. The handle's
// DataSize must also match the item, which lets callers size buffers by it.
std::optional<tolapi::CDevSpecification> TLItemTable::find(
    const tolapi::CTLItemHandle& handle) const {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find(handle.Id);
    if (it == m_items.end() || itemSize(it->second.spec) != handle.DataSize) return std::nullopt;
    return it->second.spec;
}

size_t TLItemTable::size() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

// Drops the items whose owner window is gone and returns how many. alive is called with the table
// locked, so other calls on the table wait while it runs.
size_t TLItemTable::releaseGoneOwners(const std::function<bool(platform::HWND)>& alive) {
    std::lock_guard lock(m_mutex);
    // One look per owner, however many items it registered.
    std::map<platform::HWND, bool> seen;
    size_t released = 0;
    for (auto it = m_items.begin(); it != m_items.end();) {
        const platform::HWND owner = it->second.owner;
        // Items without an owner window are never dropped here; only remove takes them out.
        if (owner == 0) {
            ++it;
            continue;
        }
        // The true is a placeholder that lasts only until alive answers on the next line; for an
        // owner already seen, emplace keeps the earlier answer.
        auto [known, inserted] = seen.emplace(owner, true);
        if (inserted) known->second = alive(owner);
        if (known->second) {
            ++it;
        } else {
            it = m_items.erase(it);
            ++released;
        }
    }
    return released;
}

// ---- Ball parts --------------------------------------------------------------------------------

bool tlHandlesOf(BallView ball, uint32_t countAt, std::vector<tolapi::CTLItemHandle>& out) {
    if (!ball.fits(countAt, 4)) return false;
    const uint32_t n = ball.u32(countAt);
    // Reads have one more word between the count and the handles, so they start at 56 + 8 = 64.
    // Writes reach the same place with 60 + 4, and deletions start at 32 + 4 = 36.
    const uint32_t first = countAt + (countAt == kReadCountAt ? 8 : 4);
    // The product is taken in 64 bits so that a huge count cannot wrap to a small size and pass.
    // The test comes before resize, so such a count allocates nothing either.
    if (!ball.fits(first, uint64_t{n} * sizeof(tolapi::CTLItemHandle))) return false;
    out.resize(n);
    if (n != 0) std::memcpy(out.data(), ball.at(first), n * sizeof(tolapi::CTLItemHandle));
    return true;
}

// Writes the count, one result word per item from 60, then a length and the bytes for each item.
// Two items of 2 and 4 bytes need 60 + 8 + 6 + 8 = 82 bytes, with their lengths at 68 and 74. If
// that does not fit, nothing is written. The answer overlays the request's handles, so those must
// have been copied out before.
bool putTLReadAnswer(BallView ball, const std::vector<TLItemOutcome>& items) {
    const auto n = static_cast<uint32_t>(items.size());
    uint64_t need = 60 + 4ull * n;
    for (const TLItemOutcome& item : items) need += 4 + item.data.size();
    if (!ball.fits(0, need)) return false;
    ball.put32(kReadCountAt, n);
    uint32_t at = 60 + 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        ball.put32(60 + 4 * i, items[i].result);
        const auto length = static_cast<uint32_t>(items[i].data.size());
        ball.put32(at, length);
        if (length != 0) std::memcpy(ball.at(at + 4), items[i].data.data(), length);
        at += 4 + length;
    }
    return true;
}

// The result words start at 64, where the request's handles stood, so this may run only after
// handles and values have been copied out.
bool putTLWriteAnswer(BallView ball, const std::vector<TLItemOutcome>& items) {
    const auto n = static_cast<uint32_t>(items.size());
    if (!ball.fits(0, 64 + 4ull * n)) return false;
    ball.put32(kWriteCountAt, n);
    for (uint32_t i = 0; i < n; ++i) ball.put32(64 + 4 * i, items[i].result);
    return true;
}

bool tlWriteValuesOf(BallView ball, const std::vector<tolapi::CTLItemHandle>& handles,
                     std::vector<std::vector<uint8_t>>& out) {
    // The values follow the handles without padding. With two handles the first length is at 64 +
    // 32 = 96, and if that value has 2 bytes the next length is at 102.
    uint64_t at = 64 + 16ull * handles.size();
    out.clear();
    for (const tolapi::CTLItemHandle& handle : handles) {
        if (!ball.fits(at, 4)) return false;
        const uint32_t length = ball.u32(static_cast<uint32_t>(at));
        // The length must equal the handle's DataSize, which find later compares with the item
        // itself. Together the two checks ensure that unpackValues gets as many bytes as the
        // item's unit and count call for.
        if (length != handle.DataSize || !ball.fits(at + 4, length)) return false;
        const uint8_t* data = ball.at(static_cast<uint32_t>(at + 4));
        out.emplace_back(data, data + length);
        at += 4ull + length;
    }
    return true;
}

// ---- Answers -----------------------------------------------------------------------------------

uint32_t registerTLItems(TollanServer& server, BallView& ball, platform::HWND owner) {
    if (!ball.fits(kCountAt, 4)) return kMalformedBallCode;
    const uint32_t n = ball.u32(kCountAt);
    if (!ball.fits(36, uint64_t{n} * sizeof(tolapi::CDevSpecification))) return kMalformedBallCode;
    std::vector<tolapi::CDevSpecification> specs(n);
    if (n != 0) std::memcpy(specs.data(), ball.at(36), n * sizeof(tolapi::CDevSpecification));
    uint32_t code = 0;
    const std::vector<tolapi::CTLItemHandle> handles = server.tlItems().add(specs, owner, code);
    // On a refusal the ball still holds the accesses as they were sent.
    if (code != 0) return code;
    // The handles take the place of the accesses (16 bytes each where each access had 32).
    if (n != 0) std::memcpy(ball.at(36), handles.data(), n * sizeof(tolapi::CTLItemHandle));
    return 0;
}

uint32_t deleteTLItems(TollanServer& server, BallView& ball) {
    std::vector<tolapi::CTLItemHandle> handles;
    if (!tlHandlesOf(ball, kCountAt, handles)) return kMalformedBallCode;
    return server.tlItems().remove(handles);
}

// Each item gets its own result, so an unknown handle or a failed device read does not stop the
// others. The return code speaks only for the ball, including an answer too large for it.
uint32_t readTLItems(TollanServer& server, BallView& ball) {
    std::vector<tolapi::CTLItemHandle> handles;
    if (!tlHandlesOf(ball, kReadCountAt, handles)) return kMalformedBallCode;
    std::vector<TLItemOutcome> items(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        const std::optional<tolapi::CDevSpecification> spec = server.tlItems().find(handles[i]);
        if (!spec) {
            items[i].result = kTLItemUnknown;
            continue;
        }
        std::vector<uint32_t> values;
        items[i].result = nodeResultCode(server.plant().readDevice(
            spec->nodeAddress, spec->device.devCode, spec->device.address, spec->packUnit,
            spec->count, values));
        // A failed read leaves the data empty, so the item appears in the answer with length 0.
        if (items[i].result != 0) continue;
        items[i].data.resize(handles[i].DataSize);
        packValues(values, spec->packUnit, items[i].data.data(), handles[i].DataSize);
    }
    return putTLReadAnswer(ball, items) ? 0 : kMalformedBallCode;
}

uint32_t writeTLItems(TollanServer& server, BallView& ball) {
    std::vector<tolapi::CTLItemHandle> handles;
    std::vector<std::vector<uint8_t>> values;
    // All handles and values are taken from the ball before the first write, so a malformed ball
    // changes nothing in the plant.
    if (!tlHandlesOf(ball, kWriteCountAt, handles) || !tlWriteValuesOf(ball, handles, values))
        return kMalformedBallCode;
    std::vector<TLItemOutcome> items(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        const std::optional<tolapi::CDevSpecification> spec = server.tlItems().find(handles[i]);
        if (!spec) {
            items[i].result = kTLItemUnknown;
            continue;
        }
        // Writes go out in the order of the ball, and a failure is noted without stopping or
        // undoing the others.
        items[i].result = nodeResultCode(server.plant().writeDevice(
            spec->nodeAddress, spec->device.devCode, spec->device.address, spec->packUnit,
            unpackValues(values[i].data(), spec->packUnit, spec->count)));
    }
    // The answer needs 64 + 4n bytes and the request already proved 64 + 16n, so writes that were
    // carried out do not go unreported for lack of room.
    return putTLWriteAnswer(ball, items) ? 0 : kMalformedBallCode;
}

uint32_t pollingView(TollanServer& server, BallView& ball) {
    // The name must have its terminating zero within its 256 bytes, and the ball must reach to the
    // end of the access at 292 + 32 = 324.
    if (!ball.fits(0, kViewSpecAt + sizeof(tolapi::CDevSpecification)) ||
        std::memchr(ball.at(kViewNameAt), 0, kViewNameSize) == nullptr)
        return kMalformedBallCode;
    if (*reinterpret_cast<const char*>(ball.at(kViewNameAt)) == '\0') return kTLItemUnknown;
    tolapi::CDevSpecification spec{};
    std::memcpy(&spec, ball.at(kViewSpecAt), sizeof spec);
    // Tested before validItem, which would refuse a count of 0; the pack unit of such a view is
    // not looked at.
    if (spec.count == 0) return 0;  // a view without a device: nothing to check
    if (!validItem(spec)) return kTLItemBadAccess;
    // The view's device is polled once: the answer says whether the view can poll it.
    std::vector<uint32_t> values;
    // The values read are discarded; only the result code of the poll goes back.
    return nodeResultCode(server.plant().readDevice(spec.nodeAddress, spec.device.devCode,
                                                    spec.device.address, spec.packUnit,
                                                    spec.count, values));
}

}  // namespace outside::tollan
