// The filing image inside a node's backup memory: a wrapper of ours (signature, length, CRC-32)
// in front of the image, the rest of the memory unused. The data server reads and writes the
// whole memory; these two functions take the image out and put it in.
#include "cardkit/cardkit.h"

#include "image_layout.h"
#include "local_files.h"

#include <cstring>

namespace outside::cardkit {
namespace {

inline constexpr char kWrapSignature[8] = {'C', 'V', 'B', 'K', 'F', 'I', 'L', 'E'};
inline constexpr size_t kWrapLengthOffset = 8;
inline constexpr size_t kWrapChecksumOffset = 12;
inline constexpr size_t kWrapHeadSize = 16;
static_assert(kWrapHeadSize == 8 + 4 + 4);
// The largest backup memory the node program keeps.
inline constexpr size_t kMaxBackupBytes = size_t{16} << 20;

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace outside::cardkit

using namespace outside::cardkit;

extern "C" {

int32_t CardKitSRAMFilingChange(const char* path) {
    if (path == nullptr) return kCardKitUnknownError;
    std::vector<uint8_t> memory;
    if (int32_t code = readLocalFile(path, kMaxBackupBytes, memory)) return code;
    if (memory.size() < kWrapHeadSize ||
        std::memcmp(memory.data(), kWrapSignature, sizeof kWrapSignature) != 0)
        return kCardKitNoData;
    uint32_t length = 0;
    uint32_t checksum = 0;
    std::memcpy(&length, memory.data() + kWrapLengthOffset, 4);
    std::memcpy(&checksum, memory.data() + kWrapChecksumOffset, 4);
    if (length > memory.size() - kWrapHeadSize ||
        crc32(memory.data() + kWrapHeadSize, length) != checksum)
        return kCardKitNoData;
    const std::vector<uint8_t> image(memory.begin() + kWrapHeadSize,
                                     memory.begin() + kWrapHeadSize + length);
    return writeLocalFile(path, image);
}

int32_t CardKitSRAMBinaryChange(const char* imagePath, const char* sramPath) {
    if (imagePath == nullptr || sramPath == nullptr) return kCardKitUnknownError;
    std::vector<uint8_t> image;
    if (int32_t code = readLocalFile(imagePath, kMaxBackupBytes - kWrapHeadSize, image))
        return code;
    std::vector<uint8_t> memory(kWrapHeadSize + image.size());
    std::memcpy(memory.data(), kWrapSignature, sizeof kWrapSignature);
    const auto length = static_cast<uint32_t>(image.size());
    const uint32_t checksum = crc32(image.data(), image.size());
    std::memcpy(memory.data() + kWrapLengthOffset, &length, 4);
    std::memcpy(memory.data() + kWrapChecksumOffset, &checksum, 4);
    if (!image.empty()) std::memcpy(memory.data() + kWrapHeadSize, image.data(), image.size());
    return writeLocalFile(sramPath, memory);
}

}  // extern "C"
