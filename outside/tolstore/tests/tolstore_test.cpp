#include "tolstore/tolstore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using tolstore::CGlobal;

TEST(Bcd16, ConvertsBothWaysAndBoundsWhatDoesNotFit) {
    struct Case {
        uint16_t bcd;
        uint16_t bin;
    };
    for (const Case c : {Case{0x0000, 0}, Case{0x0009, 9}, Case{0x0010, 10}, Case{0x1234, 1234},
                         Case{0x9999, 9999}, Case{0x0500, 500}}) {
        EXPECT_EQ(tolstore::bcd16_to_bin16(c.bcd), c.bin) << std::hex << c.bcd;
        EXPECT_EQ(tolstore::bin16_to_bcd16(c.bin), c.bcd) << c.bin;
    }
    // A nibble that is no digit reads as 9; a value too large for four digits becomes 9999.
    EXPECT_EQ(tolstore::bcd16_to_bin16(0x00A1), 91);
    EXPECT_EQ(tolstore::bcd16_to_bin16(0xFFFF), 9999);
    EXPECT_EQ(tolstore::bin16_to_bcd16(10000), 0x9999);
    EXPECT_EQ(tolstore::bin16_to_bcd16(65535), 0x9999);
}

TEST(Bcd32, ConvertsBothWaysAndBoundsWhatDoesNotFit) {
    struct Case {
        uint32_t bcd;
        uint32_t bin;
    };
    for (const Case c : {Case{0, 0}, Case{0x12345678u, 12345678u}, Case{0x99999999u, 99999999u},
                         Case{0x00010000u, 10000u}, Case{0x00000001u, 1u}}) {
        EXPECT_EQ(tolstore::bcd32_to_bin32(c.bcd), c.bin) << std::hex << c.bcd;
        EXPECT_EQ(tolstore::bin32_to_bcd32(c.bin), c.bcd) << c.bin;
    }
    EXPECT_EQ(tolstore::bcd32_to_bin32(0xF0000000u), 90000000u);
    EXPECT_EQ(tolstore::bin32_to_bcd32(100000000u), 0x99999999u);
    EXPECT_EQ(tolstore::bin32_to_bcd32(0xFFFFFFFFu), 0x99999999u);
}

TEST(TwoWord, FirstWordIsTheHighHalfAndTheSwapIsItsOwnInverse) {
    // Device words 0x1234 (first) and 0x5678 read as one little-endian double word.
    const uint32_t asRead = 0x5678u << 16 | 0x1234u;
    EXPECT_EQ(tolstore::two_word_plc_to_net(asRead), 0x12345678u);
    EXPECT_EQ(tolstore::two_word_plc_to_net(tolstore::two_word_plc_to_net(asRead)), asRead);
    // Eight BCD digits over two words: 1234 5678 as the controller holds them.
    EXPECT_EQ(tolstore::bcd32_to_bin32(tolstore::two_word_plc_to_net(asRead)), 12345678u);
}

// Device bytes of "ABCDE" in four words under each mode, as a read of the node shows them.
struct ModeCase {
    int mode;
    std::vector<uint8_t> bytes;  // 8 bytes: four 16-bit words, each word's low byte first
    std::string text;            // what the four words hold
};

const std::vector<ModeCase>& modeCases() {
    static const std::vector<ModeCase> cases = {
        {1, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"},
        {2, {'B', 'A', 'D', 'C', 'F', 'E', 'H', 'G'}, "ABCDEFGH"},
        {3, {'C', 'D', 'A', 'B', 'G', 'H', 'E', 'F'}, "ABCDEFGH"},
        {4, {'D', 'C', 'B', 'A', 'H', 'G', 'F', 'E'}, "ABCDEFGH"},
        {5, {'A', 0, 'B', 0, 'C', 0, 'D', 0}, "ABCD"},
        {6, {0, 'A', 0, 'B', 0, 'C', 0, 'D'}, "ABCD"},
        {7, {'B', 0, 'A', 0, 'D', 0, 'C', 0}, "ABCD"},
        {8, {0, 'B', 0, 'A', 0, 'D', 0, 'C'}, "ABCD"},
    };
    return cases;
}

TEST(StringModes, EachModeDecodesAndEncodesItsLayout) {
    for (const ModeCase& c : modeCases()) {
        EXPECT_EQ(CGlobal::str_decode16(c.bytes.data(), 4, c.mode), c.text) << "mode " << c.mode;
        EXPECT_EQ(CGlobal::str_decode32(c.bytes.data(), 2, c.mode), c.text) << "mode " << c.mode;
        std::array<uint8_t, 8> out{};
        out.fill(0xEE);
        EXPECT_EQ(CGlobal::str_encode16(c.text, c.mode, out.data(), 4), c.text.size());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << "mode " << c.mode;
        out.fill(0xEE);
        EXPECT_EQ(CGlobal::str_encode32(c.text, c.mode, out.data(), 2), c.text.size());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << "mode " << c.mode;
    }
}

TEST(StringModes, TheDefaultShowsTheBytesOfADirectReadAndUnknownModesFallBackToIt) {
    const uint8_t bytes[6] = {'P', 'U', 'M', 'P', '1', 0};
    for (int mode : {0, 1, 9, -3, 255})
        EXPECT_EQ(CGlobal::str_decode16(bytes, 3, mode), "PUMP1") << mode;
    EXPECT_EQ(tolstore::effectiveStringMode(0), 1);
    EXPECT_EQ(tolstore::effectiveStringMode(8), 8);
    EXPECT_EQ(tolstore::effectiveStringMode(9), 1);
}

TEST(StringModes, TextsEndAtTheirFirstNulAndLongTextsAreCutToTheWords) {
    // A short text pads with zeros; decoding stops there.
    std::array<uint8_t, 6> out{};
    out.fill(0xEE);
    EXPECT_EQ(CGlobal::str_encode16("AB", 2, out.data(), 3), 2u);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{'B', 'A', 0, 0, 0, 0}));
    EXPECT_EQ(CGlobal::str_decode16(out.data(), 3, 2), "AB");
    // A text longer than the words keeps what fits.
    EXPECT_EQ(CGlobal::str_encode16("ABCDEFG", 1, out.data(), 3), 6u);
    EXPECT_EQ(CGlobal::str_decode16(out.data(), 3, 1), "ABCDEF");
    // With three words and swapped word order the last word has no partner and stays.
    EXPECT_EQ(CGlobal::str_encode16("ABCDEF", 3, out.data(), 3), 6u);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{'C', 'D', 'A', 'B', 'E', 'F'}));
    EXPECT_EQ(CGlobal::str_decode16(out.data(), 3, 3), "ABCDEF");
    // No words, no text; a null block decodes to nothing.
    EXPECT_EQ(CGlobal::str_encode16("AB", 1, out.data(), 0), 0u);
    EXPECT_EQ(CGlobal::str_decode16(nullptr, 3, 1), "");
}

}  // namespace
