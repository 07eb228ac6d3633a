// Device memory: locating a DEVADRSTR in its device's array, range checks, bit continuity over
// the words of a word device, and 32-bit access to 16-bit devices as word pairs.
#include "nodes/device_memory.h"

namespace outside::nodes {

namespace {
constexpr uint16_t kKeyMask = 0xFFE0;  // device class and sub-code, without the bit number
constexpr unsigned kStationShift = 10;
constexpr uint16_t kStationAddressMask = 0x3FF;
}  // namespace

// Builds one zeroed area per device key. Each area keeps a pointer to its entry in the table, so
// the table must outlive this object.
DeviceMemory::DeviceMemory(const laddertab::ControllerTable& table) : m_table(table) {
    // In machine mode there is a block for every station from 0 to maxStation, including those
    // below minStation, so the station number can index the blocks directly.
    const uint32_t stations = table.machineMode ? uint32_t(table.maxStation) + 1 : 1;
    auto add = [&](const laddertab::DeviceEntry& e) {
        const uint16_t key = e.code() & kKeyMask;
        // The first entry with a key creates the storage; a later one with the same key shares it.
        if (m_areas.count(key)) return;
        Area a;
        a.entry = &e;
        a.plainBits = laddertab::isBitDeviceType(e.deviceType);
        // Both ends are included, so 0 to 9 gives 10 elements. Inverted limits give an empty area.
        a.span = e.highest >= e.lowest ? e.highest - e.lowest + 1 : 0;
        a.values.assign(size_t(a.span) * stations, 0);
        m_areas.emplace(key, std::move(a));
    };
    for (const auto& e : table.wordDevices) add(e);
    for (const auto& e : table.bitDevices) add(e);
}

// Does all the checking for read and write, which then index the array without further tests. On
// any status but Ok, `at` is not filled in.
NodeStatus DeviceMemory::locate(const DEVADRSTR& address, DeviceUnit unit, uint32_t count,
                                Located& at) const {
    if (count == 0 || count > kMaxDeviceCount) return NodeStatus::BadCount;
    const uint16_t key = address.code & kKeyMask;
    // The unit chooses the table section, so a device must be listed among the bit devices to be
    // addressed by bit.
    const auto& section = unit == DeviceUnit::Bit ? m_table.bitDevices : m_table.wordDevices;
    const laddertab::DeviceEntry* entry = nullptr;
    for (const auto& e : section)
        if ((e.code() & kKeyMask) == key) entry = &e;
    if (!entry) return NodeStatus::NoSuchDevice;
    auto it = m_areas.find(key);
    if (it == m_areas.end()) return NodeStatus::NoSuchDevice;
    Area& area = it->second;

    uint32_t word = address.address;
    size_t base = 0;
    if (m_table.machineMode) {
        // The upper bits hold the station and the low ten the address: 0x0805 is station 2,
        // address 5, and its block starts at 2 * span.
        const uint32_t station = address.address >> kStationShift;
        if (station < m_table.minStation || station > m_table.maxStation) return NodeStatus::OutOfRange;
        word = address.address & kStationAddressMask;
        base = size_t(station) * area.span;
    }
    if (word < entry->lowest || word > entry->highest) return NodeStatus::OutOfRange;
    const uint32_t offset = word - entry->lowest;
    const unsigned bit = address.code & 0x1F;
    const unsigned width = entry->is32Bit() ? 32 : 16;

    // Kept in 64 bits so that adding the offset cannot wrap in the final range check.
    uint64_t last = 0;  // the last array index the request touches, relative to offset
    switch (unit) {
    case DeviceUnit::Bit:
        if (area.plainBits) {
            if (bit != 0) return NodeStatus::BadPayload;
            last = count - 1;
        } else {
            if (bit >= width) return NodeStatus::BadPayload;
            // Bits run on into the following words: bit 14 with count 4 in a 16-bit device ends at
            // (14 + 3) / 16 = 1, the next word.
            last = (uint64_t(bit) + count - 1) / width;
        }
        break;
    case DeviceUnit::Word16:
        if (bit != 0) return NodeStatus::BadPayload;
        if (area.plainBits || entry->is32Bit()) return NodeStatus::WrongUnit;
        last = count - 1;
        break;
    case DeviceUnit::Word32:
        if (bit != 0) return NodeStatus::BadPayload;
        if (area.plainBits) return NodeStatus::WrongUnit;
        // On a 16-bit device each value takes two words, so a count of 3 has 5 as its last index.
        last = entry->is32Bit() ? count - 1 : uint64_t(count) * 2 - 1;
        break;
    default:
        return NodeStatus::WrongUnit;
    }
    // The comparison is with the span of one station, not the whole array, so a request cannot run
    // into the next station's block.
    if (offset + last >= area.span) return NodeStatus::OutOfRange;
    at.area = &area;
    at.base = base;
    at.offset = offset;
    at.bit = bit;
    return NodeStatus::Ok;
}

// Leaves `values` untouched unless the whole request is in range.
NodeStatus DeviceMemory::read(const DEVADRSTR& address, DeviceUnit unit, uint32_t count,
                              std::vector<uint32_t>& values) const {
    Located at;
    if (NodeStatus s = locate(address, unit, count, at); s != NodeStatus::Ok) return s;
    const std::vector<uint32_t>& v = at.area->values;
    const size_t first = at.base + at.offset;
    const unsigned width = at.area->entry->is32Bit() ? 32 : 16;
    values.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        switch (unit) {
        case DeviceUnit::Bit:
            if (at.area->plainBits) {
                values[i] = v[first + i] & 1;
            } else {
                const uint64_t b = uint64_t(at.bit) + i;
                values[i] = (v[first + b / width] >> (b % width)) & 1;
            }
            break;
        case DeviceUnit::Word16:
            values[i] = v[first + i] & 0xFFFF;
            break;
        case DeviceUnit::Word32:
            // The lower address holds the low half: words 0x5678 and 0x1234 read as 0x12345678.
            // The write below splits values the same way.
            values[i] = width == 32 ? v[first + i]
                                    : (v[first + 2 * i] & 0xFFFF) | (v[first + 2 * i + 1] << 16);
            break;
        }
    }
    return NodeStatus::Ok;
}

// The whole range is checked before the first store, so a refused write changes nothing.
NodeStatus DeviceMemory::write(const DEVADRSTR& address, DeviceUnit unit,
                               const std::vector<uint32_t>& values) {
    Located at;
    // An oversized list becomes count 0, which locate answers with BadCount; this also keeps the
    // narrowing to 32 bits from hiding the true size.
    const auto count = static_cast<uint32_t>(values.size() > kMaxDeviceCount ? 0 : values.size());
    if (NodeStatus s = locate(address, unit, count, at); s != NodeStatus::Ok) return s;
    std::vector<uint32_t>& v = at.area->values;
    const size_t first = at.base + at.offset;
    const unsigned width = at.area->entry->is32Bit() ? 32 : 16;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t x = values[i];
        switch (unit) {
        case DeviceUnit::Bit:
            if (at.area->plainBits) {
                v[first + i] = x ? 1 : 0;
            } else {
                const uint64_t b = uint64_t(at.bit) + i;
                uint32_t& w = v[first + b / width];
                const uint32_t mask = 1u << (b % width);
                // Changes just the addressed bit; the other bits of the word keep their values.
                w = x ? (w | mask) : (w & ~mask);
            }
            break;
        case DeviceUnit::Word16:
            v[first + i] = x & 0xFFFF;
            break;
        case DeviceUnit::Word32:
            if (width == 32) {
                v[first + i] = x;
            } else {
                v[first + 2 * i] = x & 0xFFFF;
                v[first + 2 * i + 1] = x >> 16;
            }
            break;
        }
    }
    return NodeStatus::Ok;
}

}  // namespace outside::nodes
