// What a project download sends to a node besides the requests: the node file frame that carries
// one download image (file 200 the head, 201 the pack), and the 25-byte block of the screen
// password. Layouts: doc/formats/node-protocol.md ("Node file frame", "Password block").
#pragma once

#include "quillon/export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

inline constexpr size_t kNodeFileFrameExtra = 72;  // 66 bytes before the image, 6 after it
inline constexpr uint16_t kNodeFileHead = 200;
inline constexpr uint16_t kNodeFilePack = 201;
inline constexpr size_t kPasswordBlockBytes = 24;
inline constexpr size_t kPasswordMaxCharacters = 24;
inline constexpr uint8_t kPasswordMask = 0xA5;  // each byte of the text is XORed with it; also the padding

// The frame of `length` bytes of `image` (the length's low 16 bits travel in the frame). The
// checksum makes the 16-bit words from offset 0 up to it sum to 0; with an odd image the byte
// before the checksum pairs with nothing and stays out of the sum.
CORVANE_QUILLON_EXPORT std::vector<uint8_t> MakeNodeFileImage(const uint8_t* image, uint32_t length,
                                                              uint16_t fileNumber);
// Byte i of the password (at most 24) XOR 0xA5, 0xA5 up to byte 23, then a zero byte.
CORVANE_QUILLON_EXPORT std::array<uint8_t, kPasswordBlockBytes + 1> MakePasswordBlock(const std::string& password);

}  // namespace quillon
