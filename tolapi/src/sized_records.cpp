// Byte helpers for packed records.
#include "tolapi/sized_records.h"

#include <algorithm>

namespace tolapi {

// Handles packed fields: steps from one record to the next by the little-endian 16-bit size in its
// first two bytes (10h 01h steps 272 bytes), and clears what follows a field's text.
const platform::BYTE* NextSizedRecord(const void* record) {
    const auto* bytes = static_cast<const platform::BYTE*>(record);
    auto size = static_cast<platform::WORD>(bytes[0] | (bytes[1] << 8));
    return bytes + size;
}

void ZeroFillAfterText(platform::BYTE* field, int n) {
    if (field == nullptr || n <= 0) return;
    platform::BYTE* end = field + n;
    platform::BYTE* zero = std::find(field, end, platform::BYTE{0});
    // A field with no zero byte is left unchanged.
    if (zero != end) std::fill(zero, end, platform::BYTE{0});
}

}  // namespace tolapi
