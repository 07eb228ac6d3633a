// A node's memory behind BackupDevices for the backup tests: devices "D<n>" of 16-bit words,
// names formed by offset and kind (32-bit kinds count two words a unit), every call recorded, and
// a read or write that fails on a chosen call.
#pragma once

#include "quillon/device_backup_file.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace quillon_test {

// Keeps device words in a map and answers the BackupDevices reads and writes from it, so a test
// can check the code by the words it leaves behind. addDevName forms the names that the other
// calls take, and addressOf turns such a name back into a map key. Reads and writes first pass
// failRead or failWrite, which record the call, advance a counter shared by the three widths and
// decide whether it fails. A failing call leaves both the words and the caller's buffer untouched.
class MemoryNode : public quillon::BackupDevices {
public:
    struct Call {
        std::string what;
        std::string device;
        uint16_t count;
    };

    // An address that was not set reads as 0, since operator[] adds the missing entry.
    std::map<uint32_t, uint16_t> words;  // word address -> value
    std::vector<Call> calls;
    // The count runs over read16, read32 and readBits together; 0 fails none, because counting
    // starts at 1.
    int failReadCall = 0;  // the n-th device read (from 1) fails with kFailCode
    int failWriteCall = 0;
    bool knownNode = true;
    static constexpr int32_t kFailCode = 9999;
    static constexpr int32_t kNoSuchDevice = 9412;

    // Skips the first letter and reads the digits, so D12 and M12 are the same word 12.
    static uint32_t addressOf(const std::string& device) { return static_cast<uint32_t>(std::atoi(device.c_str() + 1)); }

    int32_t getAddress(const std::string&) override { return knownNode ? 0 : 9353; }
    int32_t addDevName(const std::string&, const std::string& start, std::string& name, int32_t offset,
                       uint16_t kind) override {
        if (start.empty() || start[0] != 'D') return kNoSuchDevice;
        bool wide = kind == quillon::kKindDword || kind == quillon::kKindSignedDword || kind == quillon::kKindHexDword;
        // From D100 an offset of 3 gives D106 for a 32-bit kind and D103 for the others.
        name = "D" + std::to_string(addressOf(start) + static_cast<uint32_t>(offset) * (wide ? 2 : 1));
        return 0;
    }
    int32_t read16(const std::string&, const std::string& device, uint16_t* values, uint16_t count) override {
        if (failRead("read16", device, count)) return kFailCode;
        for (uint16_t i = 0; i < count; ++i) values[i] = words[addressOf(device) + i];
        return 0;
    }
    int32_t read32(const std::string&, const std::string& device, uint32_t* values, uint16_t count) override {
        if (failRead("read32", device, count)) return kFailCode;
        uint32_t at = addressOf(device);
        // The lower address holds the low half: the words 0x0002, 0x0001 read as 0x00010002.
        for (uint16_t i = 0; i < count; ++i) values[i] = words[at + 2 * i] | static_cast<uint32_t>(words[at + 2 * i + 1]) << 16;
        return 0;
    }
    // Bits are bit (k mod 16) of word address + k / 16.
    int32_t readBits(const std::string&, const std::string& device, uint16_t* out, uint16_t count) override {
        if (failRead("readBits", device, count)) return kFailCode;
        for (uint16_t i = 0; i < (count + 15) / 16; ++i) out[i] = words[addressOf(device) + i];
        // Clears what lies past the last bit asked for: 20 bits take two words, and the second
        // keeps only 0x000F.
        if (count % 16) out[count / 16] &= static_cast<uint16_t>((1u << (count % 16)) - 1);
        return 0;
    }
    int32_t write16(const std::string&, const std::string& device, const uint16_t* values, uint16_t count) override {
        if (failWrite("write16", device, count)) return kFailCode;
        for (uint16_t i = 0; i < count; ++i) words[addressOf(device) + i] = values[i];
        return 0;
    }
    int32_t write32(const std::string&, const std::string& device, const uint32_t* values, uint16_t count) override {
        if (failWrite("write32", device, count)) return kFailCode;
        uint32_t at = addressOf(device);
        for (uint16_t i = 0; i < count; ++i) {
            words[at + 2 * i] = static_cast<uint16_t>(values[i]);
            words[at + 2 * i + 1] = static_cast<uint16_t>(values[i] >> 16);
        }
        return 0;
    }
    int32_t writeBits(const std::string&, const std::string& device, const uint16_t* in, uint16_t count) override {
        if (failWrite("writeBits", device, count)) return kFailCode;
        uint32_t at = addressOf(device);
        for (uint16_t k = 0; k < count; ++k) {
            // A reference into the map, so the one bit changes in place and its neighbours stay; k
            // = 17 is mask 0x0002 in the second word.
            uint16_t& word = words[at + k / 16];
            uint16_t mask = static_cast<uint16_t>(1u << (k % 16));
            word = static_cast<uint16_t>((in[k / 16] & mask) ? (word | mask) : (word & ~mask));
        }
        return 0;
    }
    std::string errorText(int32_t code) override { return "Device error " + std::to_string(code); }

    int deviceWrites() const {
        int n = 0;
        // Position 0 makes this a prefix test. Failed writes count too, because they are recorded
        // before the failure is decided.
        for (const Call& call : calls) n += call.what.rfind("write", 0) == 0;
        return n;
    }

private:
    bool failRead(const char* what, const std::string& device, uint16_t count) {
        calls.push_back({what, device, count});
        return ++m_reads == failReadCall;
    }
    bool failWrite(const char* what, const std::string& device, uint16_t count) {
        calls.push_back({what, device, count});
        return ++m_writes == failWriteCall;
    }
    // Clearing calls does not reset these counters, so a chosen call number counts from the
    // creation of the object.
    int m_reads = 0;
    int m_writes = 0;
};

}  // namespace quillon_test
