// Device values between text and binary, every data kind both ways.
#include "tolapi/node_value_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;
using namespace tolapi;

// Checks the size, parsing and printing of device values for each numeric data kind, then that
// printed text reads back unchanged. Sizes come first because convert() uses SizeofBinData to
// build its buffer, so a wrong size there also upsets the parsing tests. Parsing rows go through
// convert(), which adds a guard area; printing rows call BinToStrData directly. The round trip at
// the end joins both directions. The tests share helpers but no state.
TEST(SizeofBinDataTest, FollowsTheKindWidths) {
    struct Case { WORD kind, count; size_t bytes; };
    // Bits are packed into 16-bit words and rounded up, so 16 bits take 2 bytes and 17 take 4.
    // Kind 0x0102 has a size here although StrToBinData refuses it; kinds 13 and 0xFFFF have size
    // 0.
    const Case cases[] = {
        {1, 1, 2}, {1, 16, 2}, {1, 17, 4}, {1, 0, 0}, {513, 3, 6}, {0, 3, 6}, {2, 2, 4}, {5, 1, 2},
        {6, 3, 12}, {8, 1, 4}, {9, 2, 8}, {10, 2, 8}, {11, 2, 16}, {12, 7, 7}, {0x0102, 2, 4},
        {13, 5, 0}, {0xFFFF, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeofBinData(c.kind, c.count), c.bytes) << c.kind << "x" << c.count;
}

// Converts `text` and returns the bytes (with a guard area after them that must stay untouched).
struct Converted {
    WORD values;
    DWORD error;
    std::vector<BYTE> bytes;
};

Converted convert(const std::string& text, WORD kind, WORD count) {
    size_t size = SizeofBinData(kind, count);
    // The 0xCC fill does two jobs: the last 8 bytes reveal a write past the end, and inside the
    // value area it shows whether values that were not converted are cleared to zero. The extra
    // bytes also keep the buffer non-empty when the size is 0.
    std::vector<BYTE> buffer(size + 8, 0xCC);
    Converted result{};
    // Preset to a value no row expects, so a success passes only if the call itself stores 0.
    result.error = 0xFFFF;
    result.values = StrToBinData(text.c_str(), kind, count, buffer.data(), &result.error);
    for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC) << "wrote past the values of " << text;
    // Drops the guard area so that the bytes compare exactly with a row's expected bytes.
    buffer.resize(size);
    result.bytes = buffer;
    return result;
}

template <typename T>
std::vector<BYTE> bytesOf(std::initializer_list<T> values) {
    std::vector<BYTE> bytes(values.size() * sizeof(T));
    size_t at = 0;
    for (T v : values) {
        // Copies each value in the machine's own byte order, the same order the converted values
        // have in memory.
        std::memcpy(bytes.data() + at, &v, sizeof v);
        at += sizeof v;
    }
    return bytes;
}

struct TextCase {
    std::string text;
    WORD kind;
    WORD count;
    // Values stored before the conversion stopped, so it can be above 0 together with an error:
    // "1,2,1" as bits gives 1 and 9461. For kind 12 it counts bytes, not characters.
    WORD values;
    DWORD error;
    std::vector<BYTE> bytes;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe a row in a
// failure message instead of dumping the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << "\"" << c.text << "\" kind " << c.kind << " count " << c.count; }

class StrToBinDataTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StrToBinDataTest, StoresTheValuesOrRefuses) {
    const TextCase& c = GetParam();
    Converted got = convert(c.text, c.kind, c.count);
    EXPECT_EQ(got.values, c.values);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.bytes, c.bytes);
}

std::vector<BYTE> text(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// The first bit in the text is bit 0: "1 1\t0,1" sets bits 0, 1 and 3, which is 0x000B. A number
// is kept when only the text after it is bad, so "1.5" as kind 2 stores 1 and reports 9461, while
// an out-of-range number stores nothing. Kind 0 keeps the low 16 bits instead of refusing: 70000
// becomes 4464 and -70000 becomes 61072. In every refused row the values not reached read as zero.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StrToBinDataTest,
    ::testing::Values(
        // bits
        TextCase{"1,0,1", 1, 3, 3, 0, bytesOf<uint16_t>({0x0005})},
        TextCase{"1 1\t0,1", 1, 4, 4, 0, bytesOf<uint16_t>({0x000B})},
        TextCase{"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", 1, 17, 17, 0, bytesOf<uint16_t>({0, 1})},
        TextCase{"1,2,1", 1, 3, 1, 9461, bytesOf<uint16_t>({0x0001})},
        TextCase{"1,0", 1, 3, 2, 9461, bytesOf<uint16_t>({0x0001})},
        // a bit held in a whole word
        TextCase{"0,1,7,-3", 513, 4, 4, 0, bytesOf<uint16_t>({0, 0xFFFF, 0xFFFF, 0xFFFF})},
        // 16-bit kinds
        TextCase{"-32768,32767", 2, 2, 2, 0, bytesOf<int16_t>({-32768, 32767})},
        TextCase{"32768", 2, 1, 0, 9461, bytesOf<int16_t>({0})},
        TextCase{"+5", 2, 1, 1, 0, bytesOf<int16_t>({5})},
        TextCase{"1.5", 2, 1, 1, 9461, bytesOf<int16_t>({1})},
        TextCase{"65535,0", 3, 2, 2, 0, bytesOf<uint16_t>({65535, 0})},
        TextCase{"70000", 3, 1, 0, 9461, bytesOf<uint16_t>({0})},
        TextCase{"-1", 3, 1, 0, 9461, bytesOf<uint16_t>({0})},
        TextCase{"ffff,1A", 4, 2, 2, 0, bytesOf<uint16_t>({0xFFFF, 0x1A})},
        TextCase{"10000", 4, 1, 0, 9461, bytesOf<uint16_t>({0})},
        TextCase{"0x10", 4, 1, 1, 9461, bytesOf<uint16_t>({0})},
        TextCase{"9999", 5, 1, 1, 0, bytesOf<uint16_t>({9999})},
        TextCase{"10000", 5, 1, 0, 9461, bytesOf<uint16_t>({0})},
        TextCase{"70000,-70000", 0, 2, 2, 0, bytesOf<uint16_t>({static_cast<uint16_t>(70000), static_cast<uint16_t>(-70000)})},
        // 32-bit kinds are 4 bytes each
        TextCase{"-2147483648,2147483647", 6, 2, 2, 0, bytesOf<int32_t>({INT32_MIN, INT32_MAX})},
        TextCase{"2147483648", 6, 1, 0, 9461, bytesOf<int32_t>({0})},
        TextCase{"4294967295", 7, 1, 1, 0, bytesOf<uint32_t>({0xFFFFFFFF})},
        TextCase{"4294967296", 7, 1, 0, 9461, bytesOf<uint32_t>({0})},
        TextCase{"99999999999999999999999", 7, 1, 0, 9461, bytesOf<uint32_t>({0})},
        TextCase{"DEADbeef", 8, 1, 1, 0, bytesOf<uint32_t>({0xDEADBEEF})},
        TextCase{"100000000", 8, 1, 0, 9461, bytesOf<uint32_t>({0})},
        TextCase{"99999999", 9, 1, 1, 0, bytesOf<uint32_t>({99999999})},
        TextCase{"100000000", 9, 1, 0, 9461, bytesOf<uint32_t>({0})},
        // floating kinds
        TextCase{"1.5,-2e3,.25", 10, 3, 3, 0, bytesOf<float>({1.5f, -2000.0f, 0.25f})},
        TextCase{"3.25E-1", 11, 1, 1, 0, bytesOf<double>({0.325})},
        TextCase{"1e999", 11, 1, 0, 9461, bytesOf<double>({0.0})},
        TextCase{"abc", 10, 1, 0, 9461, bytesOf<float>({0.0f})},
        TextCase{".", 11, 1, 0, 9461, bytesOf<double>({0.0})},
        // separators and left-over text
        TextCase{" 1 , 2 ,", 2, 2, 2, 0, bytesOf<int16_t>({1, 2})},
        TextCase{"1,2", 2, 1, 1, 9461, bytesOf<int16_t>({1})},
        TextCase{"1;2", 2, 2, 1, 9461, bytesOf<int16_t>({1, 0})},
        TextCase{"", 2, 1, 0, 9461, bytesOf<int16_t>({0})},
        TextCase{"", 2, 0, 0, 0, {}},
        // strings: bytes, whole characters, "[...]" groups of hexadecimal bytes
        TextCase{"AB[0D 0A]", 12, 4, 4, 0, text("AB\r\n")},
        TextCase{"AB[0D,0A", 12, 6, 4, 0, text(std::string("AB\r\n\0\0", 6))},
        TextCase{"A[41 [ 42]", 12, 4, 4, 0, text("AA[B")},
        TextCase{"A[41 [ 42]C", 12, 4, 4, 9461, text("AA[B")},
        TextCase{"AB", 12, 4, 2, 0, {'A', 'B', 0, 0}},
        TextCase{"ABC", 12, 2, 2, 9461, text("AB")},
        TextCase{"a\xE6\x97\xA5", 12, 3, 1, 9461, {'a', 0, 0}},  // the character does not fit whole
        TextCase{"a\xE6\x97\xA5", 12, 4, 4, 0, text("a\xE6\x97\xA5")},
        TextCase{"[1FF]", 12, 2, 0, 9461, {0, 0}},              // a byte above 0xFF
        TextCase{"[zz]", 12, 2, 0, 9461, {0, 0}},
        TextCase{"[41 42 43]", 12, 2, 2, 9461, text("AB")},
        TextCase{"", 12, 0, 0, 0, {}},
        // unknown kinds
        TextCase{"1", 13, 1, 0, 9461, {}},
        TextCase{"1", 0x0102, 1, 0, 9461, bytesOf<int16_t>({0})}));

TEST(StrToBinDataTest, ErrorPointerMayBeNull) {
    uint16_t value = 0;
    EXPECT_EQ(StrToBinData("7", 3, 1, &value, nullptr), 1);
    EXPECT_EQ(value, 7);
}

struct PrintCase {
    std::vector<BYTE> data;
    WORD kind;
    WORD count;
    WORD printed;
    std::string text;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << "kind " << c.kind << " count " << c.count << " -> \"" << c.text << "\""; }

class BinToStrDataTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(BinToStrDataTest, PrintsTheValues) {
    const PrintCase& c = GetParam();
    // Starts with old text so that a call which appends, or leaves the string alone when nothing
    // is printed, fails the comparison.
    std::string out = "old";
    EXPECT_EQ(BinToStrData(c.data.data(), c.kind, c.count, out), c.printed);
    EXPECT_EQ(out, c.text);
}

// In the 17-bit row 0x8000 sets bit 15 and the second word sets bit 16, which prints fifteen zeros
// and then two ones. For kind 12 the text ends before the zero bytes, yet the returned number is
// still the full count of 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BinToStrDataTest,
    ::testing::Values(
        PrintCase{bytesOf<uint16_t>({0x0005}), 1, 3, 3, "1,0,1"},
        PrintCase{bytesOf<uint16_t>({0x8000, 0x0001}), 1, 17, 17, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1"},
        PrintCase{bytesOf<uint16_t>({0xFFFF, 0}), 513, 2, 2, "-1,0"},
        PrintCase{bytesOf<int16_t>({-5, 7}), 0, 2, 2, "-5,7"},
        PrintCase{bytesOf<int16_t>({-32768}), 2, 1, 1, "-32768"},
        PrintCase{bytesOf<uint16_t>({65535}), 3, 1, 1, "65535"},
        PrintCase{bytesOf<uint16_t>({0xBEEF}), 4, 1, 1, "beef"},
        PrintCase{bytesOf<uint16_t>({1234}), 5, 1, 1, "1234"},
        PrintCase{bytesOf<int32_t>({INT32_MIN, -1}), 6, 2, 2, "-2147483648,-1"},
        PrintCase{bytesOf<uint32_t>({0xFFFFFFFF}), 7, 1, 1, "4294967295"},
        PrintCase{bytesOf<uint32_t>({0xDEADBEEF}), 8, 1, 1, "deadbeef"},
        PrintCase{bytesOf<uint32_t>({99999999}), 9, 1, 1, "99999999"},
        PrintCase{bytesOf<float>({1.5f, -0.25f}), 10, 2, 2, "1.500000,-0.250000"},
        PrintCase{bytesOf<double>({1234.5}), 11, 1, 1, "1234.500000"},
        PrintCase{text(std::string("AB\0\0", 4)), 12, 4, 4, "AB"},
        PrintCase{text("ABCD"), 12, 4, 4, "ABCD"},
        PrintCase{bytesOf<uint16_t>({1}), 13, 1, 0, ""},
        PrintCase{bytesOf<uint16_t>({1}), 2, 0, 0, ""}));

// Every kind's text goes back to the same bytes.
TEST(NodeValueRoundTripTest, TextOfBinaryReadsBackToTheSameBinary) {
    struct Case { WORD kind; WORD count; std::string text; };
    // Each text must already be in the form BinToStrData prints, because the result is compared as
    // text: lower-case hexadecimal without leading zeros, six decimals, commas without spaces.
    // "FFFF" would convert but come back as "ffff". The fractions used are exact in binary, so
    // rounding plays no part.
    const Case cases[] = {
        {1, 20, "1,0,1,1,0,0,0,0,0,0,0,0,0,0,0,1,1,0,0,1"}, {513, 2, "-1,0"}, {0, 2, "-1,300"},
        {2, 2, "-32768,32767"}, {3, 1, "65535"}, {4, 2, "0,ffff"}, {5, 1, "9999"},
        {6, 2, "-2147483648,2147483647"}, {7, 1, "4294967295"}, {8, 1, "ffffffff"}, {9, 1, "99999999"},
        {10, 2, "0.500000,-3.000000"}, {11, 1, "123456.750000"}, {12, 5, "hello"},
    };
    for (const Case& c : cases) {
        Converted first = convert(c.text, c.kind, c.count);
        // Ends the test at the first text that does not convert, since printing its partial bytes
        // would only add misleading failures.
        ASSERT_EQ(first.error, 0u) << c.kind;
        std::string printed;
        EXPECT_EQ(BinToStrData(first.bytes.data(), c.kind, c.count, printed), c.count);
        EXPECT_EQ(printed, c.text) << c.kind;
    }
}

}  // namespace
