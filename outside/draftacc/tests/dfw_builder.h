// Builds drawing-software project files (".dfw") for tests: the head, then records.
#pragma once

#include "draftacc/draftacc.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace draftacc_test {

// A project file is built in memory from a list of records and then written out, so a test can
// damage the bytes in between. The head starts as zeros and only the fields the reader knows are
// filled. Numbers go out low byte first.
struct DfwRecord {
    uint16_t kind;
    uint32_t id;
    uint32_t error;
    std::vector<uint8_t> data;
};

inline std::vector<uint8_t> dfwBytes(uint16_t plcType, bool prepared, uint32_t s10002Date,
                                     const std::vector<DfwRecord>& records) {
    std::vector<uint8_t> out(draftacc::kHeadSize, 0);
    std::memcpy(out.data(), draftacc::kMagic, 4);
    out[draftacc::kPlcTypeOffset] = static_cast<uint8_t>(plcType & 0xFF);
    out[draftacc::kPlcTypeOffset + 1] = static_cast<uint8_t>(plcType >> 8);
    out[draftacc::kPreparedOffset] = prepared ? 1 : 0;
    // A date of 0xABCD gives the bytes CD AB 00 00 at offsets 92 to 95.
    for (int i = 0; i < 4; ++i) out[draftacc::kS10002DateOffset + i] = static_cast<uint8_t>(s10002Date >> (8 * i));
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (const DfwRecord& record : records) {
        put(record.kind, 2);
        put(record.id, 4);
        put(record.error, 4);
        // The size always matches the data; a record that does not fit is made by cutting the
        // finished bytes.
        put(static_cast<uint32_t>(record.data.size()), 4);
        out.insert(out.end(), record.data.begin(), record.data.end());
    }
    return out;
}

inline void writeDfw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace draftacc_test
