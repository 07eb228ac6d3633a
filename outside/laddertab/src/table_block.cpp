// Builds the raw table block of a controller type from its checked ControllerTable.
#include "laddertab/table_block.h"

#include "laddertab/laddertab.h"

#include "platform/utf8.h"

#include <cstring>

namespace outside::laddertab {

namespace {

// Lays out one controller type as a single run of packed bytes. The entry list is completed first,
// because the header at the front carries the entry count and the size of the whole block. Header,
// entries, settings and the optional localized comment are then appended in that order, with no
// padding between them. Records start zeroed, so reserved fields need no code of their own.
TableBlockEntry entryOf(const DeviceEntry& e) {
    TableBlockEntry out{};
    platform::utf8CopyToField(out.name, sizeof out.name, e.name);
    out.deviceClass = e.deviceClass;
    out.attribute = e.attribute;
    out.subCode = e.subCode;
    out.lowest = e.lowest;
    out.highest = e.highest;
    out.deviceType = e.deviceType;
    return out;
}

// All fields but the name stay zero, so readers must know a mark by its name.
TableBlockEntry markEntry(const char* mark) {
    TableBlockEntry out{};
    platform::utf8CopyToField(out.name, sizeof out.name, mark);
    return out;
}

// Copies the record's memory as it is, so `T` must be a packed, pointer-free struct and the host
// little-endian.
template <typename T>
void append(std::vector<uint8_t>& block, const T& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    block.insert(block.end(), bytes, bytes + sizeof(T));
}

}  // namespace

std::vector<uint8_t> makeTableBlock(const ControllerTable& table) {
    // The order is fixed: blockIndex in the device-text code counts on bit devices, one mark, then
    // word devices. An empty section still gets its mark, so a table without devices has 3
    // entries.
    std::vector<TableBlockEntry> entries;
    for (const auto& e : table.bitDevices) entries.push_back(entryOf(e));
    entries.push_back(markEntry("ENDBD"));
    for (const auto& e : table.wordDevices) entries.push_back(entryOf(e));
    entries.push_back(markEntry("ENDWD"));
    for (const auto& e : table.systemDevices) entries.push_back(entryOf(e));
    entries.push_back(markEntry("ENDSY"));
    const size_t localized = table.localizedComment.empty() ? 0 : 1;

    TableBlockHeader header{};
    std::memcpy(header.signature, "LT", 2);
    header.version = 1;
    header.type = table.type;
    platform::utf8CopyToField(header.comment, sizeof header.comment, table.comment);
    header.localizedCount = static_cast<uint8_t>(localized);
    header.furtherCount = 0;
    // Must agree with what is appended below: 2 devices make 5 entries and 60 + 5 x 38 + 50 = 300
    // bytes, or 330 with a localized comment.
    header.blockSize =
        static_cast<uint32_t>(sizeof header + entries.size() * sizeof(TableBlockEntry) +
                              sizeof(TableBlockSettings) + localized * kLocalizedCommentBytes);
    header.entryCount = static_cast<uint16_t>(entries.size());  // at most 3 x 100 + 3

    TableBlockSettings settings{};
    settings.machineMode = table.machineMode ? 1 : 0;
    settings.minStation = table.minStation;
    settings.maxStation = table.maxStation;
    // A shift of 0 goes with types without stations, whose word address is all address.
    settings.stationShift = table.machineMode ? LTAB_STATION_SHIFT : 0;
    settings.extendedChgAscii = table.extendedChgAscii;

    std::vector<uint8_t> block;
    block.reserve(header.blockSize);
    append(block, header);
    for (const auto& e : entries) append(block, e);
    append(block, settings);
    // Without a localized comment the block ends at the settings; no empty field is written, in
    // line with the count of 0 in the header.
    if (localized) {
        char comment[kLocalizedCommentBytes];
        platform::utf8CopyToField(comment, sizeof comment, table.localizedComment);
        block.insert(block.end(), comment, comment + sizeof comment);
    }
    return block;
}

}  // namespace outside::laddertab
