// Writes a fetched file to the caller's destination so that it is either the whole new file or
// left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace outside::tolnet {

// A destination that does not exist yet is made under its own name (a failed write removes it
// again); an existing one is replaced through a temporary file beside it and a rename. False
// when the file cannot be made or written, or the rename fails; nothing of a failed copy stays.
bool replaceFile(const std::string& path, const uint8_t* bytes, size_t size);

}  // namespace outside::tolnet
