// The local files TolEasy fills from the node (card files, card lists): written whole under a
// name beside the destination, then put in its place, so a failed read never damages a file the
// caller already has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace toleasy {

// Writes `size` bytes to `path`. An existing empty regular file (a caller's placeholder, such as a
// uniquely named temporary file) is filled in place and stays empty when the write fails; any
// other destination is replaced only once every byte is written, and a replaced file keeps its
// permission bits (a private file stays private); a new file gets the process's default ones.
// 0, or 9857 when the file cannot be written or put in place (the destination then holds what it
// held and no partial file remains).
int32_t writeLocalFile(const char* path, const uint8_t* bytes, size_t size);

}  // namespace toleasy
