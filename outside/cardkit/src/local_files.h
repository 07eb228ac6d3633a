// Local files of the library: read whole (bounded) and written whole through a temporary file
// beside the target, so a target is either the complete new file or untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace outside::cardkit {

// 0, kCardKitFileOpenError when the file cannot be opened, kCardKitFileReadError when it cannot
// be read, kCardKitTooLarge when it holds more than `limit` bytes.
int32_t readLocalFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);
// 0 or kCardKitFileOpenError. A replaced file keeps its permissions.
int32_t writeLocalFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace outside::cardkit
