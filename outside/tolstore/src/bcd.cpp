// BCD and two-word conversions.
#include "tolstore/tolstore.h"

namespace tolstore {

namespace {

// Converts digit by digit between BCD and binary, bounding what does not fit, for the 16-bit and
// 32-bit functions alike.
uint32_t bcdToBin(uint32_t bcd, int digits) {
    uint32_t value = 0;
    for (int i = digits - 1; i >= 0; --i) {
        uint32_t digit = (bcd >> (4 * i)) & 0xF;
        // 0x00A1 thus gives 9 * 10 + 1 = 91.
        if (digit > 9) digit = 9;
        value = value * 10 + digit;
    }
    return value;
}

uint32_t binToBcd(uint32_t bin, int digits, uint32_t largest) {
    // Without this bound, the digits above the last place would be dropped: 10000 would give
    // 0x0000.
    if (bin > largest) bin = largest;
    uint32_t bcd = 0;
    for (int i = 0; i < digits; ++i) {
        bcd |= (bin % 10) << (4 * i);
        bin /= 10;
    }
    return bcd;
}

}  // namespace

uint16_t bcd16_to_bin16(uint16_t bcd) {
    return static_cast<uint16_t>(bcdToBin(bcd, 4));
}

uint16_t bin16_to_bcd16(uint16_t bin) {
    return static_cast<uint16_t>(binToBcd(bin, 4, 9999));
}

uint32_t bcd32_to_bin32(uint32_t bcd) {
    return bcdToBin(bcd, 8);
}

uint32_t bin32_to_bcd32(uint32_t bin) {
    return binToBcd(bin, 8, 99999999u);
}

// 0x56781234 becomes 0x12345678.
uint32_t two_word_plc_to_net(uint32_t plc) {
    return (plc << 16) | (plc >> 16);
}

}  // namespace tolstore
