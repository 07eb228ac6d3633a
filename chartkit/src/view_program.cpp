// The node of a view's start block.
#include "chartkit/view_program.h"

#include <algorithm>
#include <cstring>

namespace chartkit {

// Reads the text behind a 32-bit length that counts its own four bytes: length 10 allows six
// characters, fewer if a NUL or the block's end comes first.
std::string StartBlockNode(const unsigned char* block, size_t size) {
    uint32_t length = 0;
    if (block == nullptr || size < sizeof length) return {};
    std::memcpy(&length, block, sizeof length);
    const size_t end = std::min<size_t>(length, size);
    if (end <= sizeof length) return {};
    const char* text = reinterpret_cast<const char*>(block + sizeof length);
    return std::string(text, strnlen(text, end - sizeof length));
}

}  // namespace chartkit
