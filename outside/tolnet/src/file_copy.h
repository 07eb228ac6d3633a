// Writes a fetched file to the caller's destination through a temporary file beside it, so the
// destination is either the whole new file or left as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside::tolnet {

// False when the temporary file cannot be made or written, or the rename fails; no temporary
// file stays behind.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace outside::tolnet
