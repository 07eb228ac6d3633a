// The layout of a filing image file (doc/formats/cardkit-filing-image.md): a signature and
// version, the headers as records, then per file its header and its blocks, each block a name,
// its item count and its items.
#pragma once

#include "cardkit/filing_records.h"

#include <cstddef>
#include <cstdint>

namespace outside::cardkit {

inline constexpr char kImageSignature[8] = {'C', 'V', 'F', 'I', 'L', 'I', 'N', 'G'};
inline constexpr uint16_t kImageVersion = 1;

inline constexpr size_t kSignatureOffset = 0;
inline constexpr size_t kVersionOffset = 8;
inline constexpr size_t kGraphOffset = 12;  // after signature 8, version 2, reserved 2
inline constexpr size_t kEscOffset = kGraphOffset + sizeof(GRAFHDR);
inline constexpr size_t kDleCountOffset = kEscOffset + sizeof(ESCHDR);
inline constexpr size_t kDleOffset = kDleCountOffset + 4;
static_assert(kDleOffset == 8 + 2 + 2 + 56 + 20 + 4);

// A block: its name, its item count (16 bits) and the items.
inline constexpr size_t kBlockHeadSize = sizeof(FilingBlockName) + 2;
static_assert(kBlockHeadSize == 35);

// Largest image file taken in.
inline constexpr size_t kMaxImageBytes = size_t{64} << 20;

// Width in bytes of a file's items.
inline size_t itemWidth(const FILEHDR& file) {
    return (file.mode & kModeLongItems) != 0 ? 4 : 2;
}

// CRC-32 (the reflected 0xEDB88320 polynomial) of `size` bytes.
uint32_t crc32(const uint8_t* data, size_t size);

}  // namespace outside::cardkit
