// The node file frame and the password block of a project download.
#include "quillon/node_file_image.h"

#include <cstdio>
#include <cstring>

namespace quillon {
namespace {

// Builds two byte blocks for a project download: a framed node file and a masked password. The
// frame is a 66-byte header, the image, a two-byte escape, a checksum and two closing bytes, with
// 16-bit values stored low byte first by put16. The checksum is computed last because it covers
// the header and image before it.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

constexpr size_t kCommentOffset = 16;
constexpr size_t kCommentSize = 32;
constexpr size_t kImageOffset = 66;

}  // namespace

std::vector<uint8_t> MakeNodeFileImage(const uint8_t* image, uint32_t length, uint16_t fileNumber) {
    // The last byte written is at length + 71, so kNodeFileFrameExtra must be at least 72. Bytes
    // not set below stay 0.
    std::vector<uint8_t> out(length + kNodeFileFrameExtra, 0);
    out[0] = 1;
    out[1] = 0x2E;
    put16(out, 2, static_cast<uint16_t>(length + 20));
    put16(out, 4, 0x0100);
    put16(out, 6, fileNumber);
    put16(out, 8, 0xA000);
    put16(out, 14, 0x3333);
    char comment[kCommentSize] = {};
    std::snprintf(comment, sizeof comment, "From Quillon %d", static_cast<int>(fileNumber));
    // Copies all 32 bytes, so the rest of the comment field is zero.
    std::memcpy(out.data() + kCommentOffset, comment, kCommentSize);
    const uint16_t words[4] = {10, 12, 14, 16};
    for (size_t i = 0; i < 4; ++i) put16(out, 48 + 2 * i, words[i]);
    put16(out, 56, static_cast<uint16_t>(length + 18));
    const uint8_t escapes[8] = {0x1B, 0x30, 0x1B, 0x31, 0x1B, 0x32, 0x1B, 0x33};
    std::memcpy(out.data() + 58, escapes, sizeof escapes);
    if (length > 0) std::memcpy(out.data() + kImageOffset, image, length);
    const size_t escapeAt = kImageOffset + length;
    out[escapeAt] = 0x1B;
    out[escapeAt + 1] = 0x24;
    const size_t checksumAt = escapeAt + 2;
    uint16_t sum = 0;
    for (size_t at = 0; at + 1 < checksumAt; at += 2) sum = static_cast<uint16_t>(sum + (out[at] | (out[at + 1] << 8)));
    // Stores the negated sum, so for an even length all words including this one add up to 0
    // modulo 65536: a sum of 0x1234 stores 0xEDCC.
    put16(out, checksumAt, static_cast<uint16_t>(0u - sum));
    out[checksumAt + 2] = 0;
    out[checksumAt + 3] = 4;
    return out;
}

// Bytes past the end of a short password hold the bare mask, the same as a masked zero. A longer
// password is cut at kPasswordBlockBytes, and the closing 0 is not masked.
std::array<uint8_t, kPasswordBlockBytes + 1> MakePasswordBlock(const std::string& password) {
    std::array<uint8_t, kPasswordBlockBytes + 1> block{};
    block.fill(kPasswordMask);
    for (size_t i = 0; i < password.size() && i < kPasswordBlockBytes; ++i)
        block[i] = static_cast<uint8_t>(static_cast<uint8_t>(password[i]) ^ kPasswordMask);
    block[kPasswordBlockBytes] = 0;
    return block;
}

}  // namespace quillon
