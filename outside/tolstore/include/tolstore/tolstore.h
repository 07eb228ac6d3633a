// TolStore's value conversions: BCD and binary, 32-bit values held in two controller words, and
// texts held in device words, laid out by the node's string data mode (1 to 8). Layouts:
// doc/formats/tolstore-values.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolstore {

// Four BCD digits to their binary value. A nibble above 9 is no digit: it counts as 9, so a
// damaged value never reads larger than the largest BCD value.
uint16_t bcd16_to_bin16(uint16_t bcd);
// A binary value to four BCD digits; above 9999 gives 0x9999 (the largest that fits).
uint16_t bin16_to_bcd16(uint16_t bin);
// Eight BCD digits to binary (nibbles above 9 count as 9).
uint32_t bcd32_to_bin32(uint32_t bcd);
// A binary value to eight BCD digits; above 99999999 gives 0x99999999.
uint32_t bin32_to_bcd32(uint32_t bin);
// A 32-bit value held in two controller words, the first (lower address) word holding the high
// half, as read from the device (the first word in bits 0-15) to the PC's value. Swapping the
// halves is its own inverse, so the same call turns a PC value into the two words.
uint32_t two_word_plc_to_net(uint32_t plc);

// String data modes of a node (its "String data mode"; 0 and anything outside 1..8 mean 1).
inline constexpr int kStringModeDefault = 1;
inline constexpr int kStringModeLowest = 1;
inline constexpr int kStringModeHighest = 8;

class CGlobal {
public:
    // The text held in `words` 16-bit device words at `data` (as read from the node: each word's
    // low byte first), laid out by `mode`; it ends at its first NUL or after the last character.
    static std::string str_decode16(const uint8_t* data, size_t words, int mode);
    // Lays `text` out into `words` 16-bit device words at `out` by `mode`; characters that do not
    // fit are left out, room behind the text is filled with 0. Returns the characters stored.
    static size_t str_encode16(const std::string& text, int mode, uint8_t* out, size_t words);
    // The same for 32-bit device words (`dwords` of them): each double word holds two 16-bit
    // words, the lower first, laid out as for 16-bit words.
    static std::string str_decode32(const uint8_t* data, size_t dwords, int mode);
    static size_t str_encode32(const std::string& text, int mode, uint8_t* out, size_t dwords);
};

// The effective mode: `mode` when it lies in 1..8, else the default.
int effectiveStringMode(int mode);

}  // namespace tolstore
