// One controller type as a "*.TBL" file describes it: number, comments, machine mode and the
// device entries of its bit, word and system sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside::laddertab {

// Device types that are plain bit devices; every other type is a word device.
inline bool isBitDeviceType(uint8_t deviceType) {
    return deviceType == 0 || deviceType == 8 || deviceType == 12 || deviceType == 14;
}

// Attribute bit: the device's addresses are written in hexadecimal.
inline constexpr uint8_t kAttributeHexAddress = 0x01;

struct DeviceEntry {
    std::string name;         // 0 to 5 letters A-Z; empty for a device written as digits alone
    uint8_t deviceClass = 0;  // high byte of the device code (even)
    uint8_t attribute = 0;    // kAttributeHexAddress and free bits
    int8_t subCode = 0;       // 0 to 7; 4 to 7 are 32-bit devices
    uint32_t lowest = 0;      // address range, inclusive
    uint32_t highest = 0;
    uint8_t deviceType = 0;  // isBitDeviceType() for plain bit devices

    bool hexAddress() const { return (attribute & kAttributeHexAddress) != 0; }
    bool is32Bit() const { return subCode >= 4; }
    // The device code with bit number 0: class, sub-code and the 32-bit mark.
    uint16_t code() const {
        return static_cast<uint16_t>((deviceClass << 8) | ((subCode & 7) << 5));
    }
};

struct ControllerTable {
    uint16_t type = 0;
    std::string comment;           // English display comment, at most 29 bytes
    std::string localizedComment;  // Japanese display comment, may be empty
    uint8_t extendedChgAscii = 1;  // default of EXTENDED_CHG_ASCI
    bool machineMode = false;      // device texts begin with a station number "NN/"
    uint16_t minStation = 0;
    uint16_t maxStation = 0;
    std::vector<DeviceEntry> bitDevices;     // usable with a bit access (code type 1)
    std::vector<DeviceEntry> wordDevices;    // usable with a word access (code type 0)
    std::vector<DeviceEntry> systemDevices;  // published only
};

// Machine mode belongs to the types whose number has the bits 0xA000 set.
inline bool isMachineModeType(uint16_t type) {
    return (type & 0xA000) == 0xA000;
}

}  // namespace outside::laddertab
