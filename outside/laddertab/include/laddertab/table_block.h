// The raw table block of one controller type, as the data server publishes it in the
// controller-type table image: packed little-endian records at fixed offsets
// (doc/formats/laddertab-table.md).
#pragma once

#include "laddertab/controller_table.h"
#include "laddertab/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace outside::laddertab {

#pragma pack(push, 1)
struct TableBlockHeader {
    char signature[2];       // 0: "LT"
    uint8_t version;         // 2: 1
    uint16_t type;           // 3: controller type
    char comment[30];        // 5: English display comment, terminated
    uint8_t reserved35[15];  // 35: zero
    uint8_t localizedCount;  // 50: number of localized comments
    uint8_t furtherCount;    // 51: number of further entries (always 0)
    uint32_t blockSize;      // 52: bytes of the whole block
    uint16_t reserved56;     // 56: zero
    uint16_t entryCount;     // 58: device entries, marks included
};
static_assert(sizeof(TableBlockHeader) == 2 + 1 + 2 + 30 + 15 + 1 + 1 + 4 + 2 + 2);
static_assert(sizeof(TableBlockHeader) == 60);

struct TableBlockEntry {
    uint8_t reserved0[18];  // 0: zero
    char name[6];           // 18: device name or "ENDBD", "ENDWD", "ENDSY"
    uint8_t deviceClass;    // 24: high byte of the device code
    uint8_t attribute;      // 25
    int8_t subCode;         // 26
    uint8_t reserved27[2];  // 27: zero
    uint32_t lowest;        // 29
    uint32_t highest;       // 33
    uint8_t deviceType;     // 37
};
static_assert(sizeof(TableBlockEntry) == 18 + 6 + 1 + 1 + 1 + 2 + 4 + 4 + 1);
static_assert(sizeof(TableBlockEntry) == 38);

struct TableBlockSettings {
    uint8_t machineMode;       // 0: 1 when device texts carry a station number
    uint16_t minStation;       // 1
    uint16_t maxStation;       // 3
    uint8_t stationShift;      // 5: bit position of the station in the word address
    uint8_t reserved6[40];     // 6: zero
    uint8_t extendedChgAscii;  // 46: default of EXTENDED_CHG_ASCI
    uint8_t reserved47[3];     // 47: zero
};
static_assert(sizeof(TableBlockSettings) == 1 + 2 + 2 + 1 + 40 + 1 + 3);
static_assert(sizeof(TableBlockSettings) == 50);
#pragma pack(pop)

inline constexpr size_t kLocalizedCommentBytes = 30;

// The block of `table`: header, the device entries (bit devices, "ENDBD", word devices, "ENDWD",
// system devices, "ENDSY"), the settings, then the localized comments.
CORVANE_LADDERTAB_EXPORT std::vector<uint8_t> makeTableBlock(const ControllerTable& table);

}  // namespace outside::laddertab
