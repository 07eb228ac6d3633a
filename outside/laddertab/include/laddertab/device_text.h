// Conversions between device texts and DEVADRSTR for one controller type: the work behind the
// _LTAB_ calls, usable directly by our own programs (the data server, the node simulator).
#pragma once

#include "laddertab/controller_table.h"
#include "laddertab/devadrstr.h"
#include "laddertab/export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside::laddertab {

// A device text parsed: the address, and where its device entry sits in the table block.
struct ParsedDevice {
    DEVADRSTR address{};
    int entryIndex = -1;  // index among the block's device entries (marks included)
};

// Parses `text` (at most 31 bytes) as a device of `table` for the code type (1 bit access, 0 word
// access). Names and hexadecimal digits are taken without regard to case. Nothing on failure.
CORVANE_LADDERTAB_EXPORT std::optional<ParsedDevice> parseDeviceText(const ControllerTable& table,
                                                                     std::string_view text,
                                                                     int codeType);

// The device text of `address` for the code type; nothing when the type has no such address.
CORVANE_LADDERTAB_EXPORT std::optional<std::string> formatDeviceText(const ControllerTable& table,
                                                                     const DEVADRSTR& address,
                                                                     int codeType);

// The entry of the code type's section that writes addresses of `code` (class and sub-code; the
// bit number and the lowest class bit do not count): the first in table order, or null.
CORVANE_LADDERTAB_EXPORT const DeviceEntry* formattingEntry(const ControllerTable& table, uint16_t code,
                                                            int codeType);

// The device text of `address` written by `entry` (formattingEntry's for the address) into `out`,
// which has room for `size` bytes with the closing zero: the text's length, or -1 (nothing
// written) when the address is not one of the entry's or the text does not fit.
CORVANE_LADDERTAB_EXPORT int formatDeviceTextInto(const ControllerTable& table, const DeviceEntry& entry,
                                                  const DEVADRSTR& address, int codeType, char* out,
                                                  size_t size);

// The length of the device-name part that begins `text` (station number already removed), or
// nothing when no device name of the code type begins it. A name followed by a valid address
// wins over a longer name that is not.
CORVANE_LADDERTAB_EXPORT std::optional<size_t> deviceNameLength(const ControllerTable& table,
                                                                std::string_view text,
                                                                int codeType);

// The device names of the code type in table order.
CORVANE_LADDERTAB_EXPORT std::vector<std::string> deviceNames(const ControllerTable& table,
                                                              int codeType);

// Bit continuity and station cut; see _LTAB_GetBitContinuity and _LTAB_CutMachineNoInAddrCode.
CORVANE_LADDERTAB_EXPORT uint32_t bitContinuity(const DEVADRSTR& address, uint8_t deviceType,
                                                bool bitAccess);
CORVANE_LADDERTAB_EXPORT uint32_t cutStation(uint32_t wordAddress);

}  // namespace outside::laddertab
