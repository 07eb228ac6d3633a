// Fuzz entry of the table-file reader and the device-text parser: the input is read as a table
// file, and as a device text of two fixed tables; every text that parses must format back to a
// text that parses to the same address.
#include "laddertab/device_text.h"
#include "laddertab/table_block.h"
#include "laddertab/table_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace outside::laddertab;

namespace {

// Each input is used twice: as a table file, whose entries then supply device texts, and as a
// device text for two built-in tables. roundTrip parses, formats and parses again, and aborts when
// the address changes. Input that does not parse is a normal outcome, not a failure.
const char kPlainTable[] =
    "[type]\ntype = 16\ncomment = Fuzz\n"
    "[bit]\nX 0x02 0 0 1 0 0x3FF\nM 0x06 0 0 0 0 8191\nD 0x10 0 1 0 0 9999\nDL 0x16 4 2 0 0 4999\n"
    "- 0x22 0 1 0 0 99\n"
    "[word]\nD 0x10 0 1 0 0 9999\nW 0x14 0 1 1 0 0x7FF\nDL 0x16 4 2 0 0 4999\n- 0x22 0 1 0 0 99\n";
// Type 0xA021 has both bits of 0xA000 set, so this table brings in the station numbers that the
// plain one lacks.
const char kStationTable[] =
    "[type]\ntype = 0xA021\ncomment = Fuzz\nstations = 1-31\n"
    "[bit]\nM 0x06 0 0 0 0 1023\nR 0x18 0 1 1 0 0x3FF\n[word]\nR 0x18 0 1 1 0 0x3FF\n";

// The pointer is compared, not the text, so the argument must be one of the two arrays above. Both
// tables are read once, on the first call.
const ControllerTable& fixed(const char* text) {
    static ControllerTable plain, station;
    static bool ready = [] {
        std::string error;
        return readTableText(kPlainTable, plain, error) &&
               readTableText(kStationTable, station, error);
    }();
    if (!ready) std::abort();
    return text == kPlainTable ? plain : station;
}

void roundTrip(const ControllerTable& table, std::string_view text) {
    for (int codeType : {0, 1}) {
        // The result is dropped: the call only has to survive any text.
        deviceNameLength(table, text, codeType);
        auto parsed = parseDeviceText(table, text, codeType);
        if (!parsed) continue;
        auto written = formatDeviceText(table, parsed->address, codeType);
        if (!written) std::abort();
        auto again = parseDeviceText(table, *written, codeType);
        // Addresses are compared instead of texts, because spellings that differ in case can mean
        // the same device.
        if (!again || again->address.code != parsed->address.code ||
            again->address.address != parsed->address.address)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ControllerTable table;
    std::string error;
    if (readTableText(input, table, error)) {
        auto block = makeTableBlock(table);
        if (block.size() < sizeof(TableBlockHeader)) std::abort();
        for (const auto* devices : {&table.bitDevices, &table.wordDevices})
            for (const auto& e : *devices) {
                // The number is written in decimal even for hexadecimal entries and without a
                // station, so some of these texts may not parse; roundTrip passes over them.
                roundTrip(table, e.name + std::to_string(e.lowest));
                roundTrip(table, e.name + std::to_string(e.highest));
            }
    }
    roundTrip(fixed(kPlainTable), input);
    roundTrip(fixed(kStationTable), input);
    return 0;
}
