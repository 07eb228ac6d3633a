// The device memory of one node as its controller type defines it: one array of values per
// device (bit devices hold 0 or 1, word devices 16 or 32 bits), per station on machine-mode types.
#pragma once

#include "nodes/protocol.h"

#include "laddertab/controller_table.h"
#include "laddertab/devadrstr.h"

#include <cstdint>
#include <map>
#include <vector>

namespace outside::nodes {

class DeviceMemory {
public:
    explicit DeviceMemory(const laddertab::ControllerTable& table);

    // Reads `count` values from `address` in `unit`: bits as 0/1, Word16 as 16-bit values,
    // Word32 as 32-bit values (two consecutive words, low first, on a 16-bit device).
    NodeStatus read(const DEVADRSTR& address, DeviceUnit unit, uint32_t count,
                    std::vector<uint32_t>& values) const;
    // Writes the values in `unit` from `address`; nothing is written when any value lies outside.
    NodeStatus write(const DEVADRSTR& address, DeviceUnit unit, const std::vector<uint32_t>& values);

    // The stored arrays keyed by device key (class, sub-code), for the state file.
    struct Area {
        const laddertab::DeviceEntry* entry = nullptr;
        bool plainBits = false;
        uint32_t span = 0;               // addresses per station
        std::vector<uint32_t> values;    // span values per station, stations 0..maxStation
    };
    std::map<uint16_t, Area>& areas() { return m_areas; }
    const std::map<uint16_t, Area>& areas() const { return m_areas; }

private:
    struct Located {
        Area* area = nullptr;
        size_t base = 0;        // index of the first value of the address's station
        uint32_t offset = 0;    // address - lowest
        unsigned bit = 0;
    };
    NodeStatus locate(const DEVADRSTR& address, DeviceUnit unit, uint32_t count, Located& at) const;

    const laddertab::ControllerTable& m_table;
    mutable std::map<uint16_t, Area> m_areas;
};

}  // namespace outside::nodes
