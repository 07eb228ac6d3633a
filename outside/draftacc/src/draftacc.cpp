// The project reader: the head is checked, then every record is handed to the callback.
#include "draftacc/draftacc.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Both entry points load the whole file into memory and check its head before they use any field.
// KXAnalyz then walks the records in file order and gives the callback a pointer into that buffer,
// which is gone once the call returns. Numbers are put together byte by byte, low byte first, so
// their offsets need no alignment.
uint32_t dword(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool readProject(const char* path, std::string& content) {
    if (path == nullptr) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The size is tested first, which keeps this comparison and the later reads of head fields
    // inside the buffer.
    return content.size() >= draftacc::kHeadSize &&
           std::memcmp(content.data() + draftacc::kMagicOffset, draftacc::kMagic, 4) == 0;
}

}  // namespace

int KXAnalyz(const char* path, int, KXRecordCallback callback) {
    std::string content;
    if (!readProject(path, content)) return draftacc::kUnreadable;
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    if (bytes[draftacc::kPreparedOffset] != 1) return draftacc::kNotPrepared;
    size_t pos = draftacc::kHeadSize;
    while (pos < content.size()) {
        if (content.size() - pos < draftacc::kRecordHeadSize) return draftacc::kUnreadable;
        const uint16_t kind = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        const uint32_t id = dword(bytes + pos + 2);
        const uint32_t error = dword(bytes + pos + 6);
        const uint32_t size = dword(bytes + pos + 10);
        pos += draftacc::kRecordHeadSize;
        // Comparing with the bytes left avoids a sum that could overflow. Records before a bad one
        // have already reached the callback.
        if (content.size() - pos < size) return draftacc::kUnreadable;
        // A stop asked for by the callback still counts as analyzed.
        if (callback != nullptr && callback(kind, id, error, size, bytes + pos) != 0) break;
        pos += size;
    }
    return draftacc::kAnalyzed;
}

int _GetS10002Date(const char* path, uint32_t* date) {
    std::string content;
    if (date == nullptr || !readProject(path, content)) return 1;
    *date = dword(reinterpret_cast<const uint8_t*>(content.data()) + draftacc::kS10002DateOffset);
    return 0;
}
