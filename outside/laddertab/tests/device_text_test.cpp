// Device texts both ways for every shipped type: good and bad texts, range edges, bit numbers,
// hexadecimal addresses, station numbers, device names, address lists and bit continuity.
#include "laddertab/device_text.h"

#include "laddertab/laddertab.h"
#include "shipped_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace outside::laddertab {
namespace {

// Each table is read on first use and then kept for the whole run. Callers may hold the reference,
// because std::map does not move its elements when others are added.
const ControllerTable& table(const std::string& file) {
    static std::map<std::string, ControllerTable> tables;
    auto it = tables.find(file);
    if (it == tables.end()) it = tables.emplace(file, test::shippedTable(file)).first;
    return it->second;
}

// One text with the address it must give. Code type 1 looks among the bit devices and 0 among the
// word devices. `code` carries the class in its high byte and the bit number in its lowest five
// bits.
struct GoodCase {
    const char* file;
    int codeType;
    const char* text;
    uint16_t code;
    uint16_t address;
    const char* written;  // the text formatDeviceText gives back
    // Position over both lists together. The seven bit devices of UC16 take 0 to 6 and its first
    // word device has 8, so one index lies unused between the lists.
    int entryIndex;
};

// Found by GoogleTest through the argument type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.file << " " << c.text;
}

class GoodTextTest : public ::testing::TestWithParam<GoodCase> {};

// Parses the text, compares every part of the result and then formats the parsed address again.
// The written form may differ from the input, as "Y010" comes back as "Y10".
TEST_P(GoodTextTest, ParsesAndWritesBack) {
    const auto& c = GetParam();
    auto parsed = parseDeviceText(table(c.file), c.text, c.codeType);
    // Has to be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->address.code, c.code);
    EXPECT_EQ(parsed->address.address, c.address);
    EXPECT_EQ(parsed->entryIndex, c.entryIndex);
    // An absent text turns into "none", so it shows up as an ordinary mismatch.
    EXPECT_EQ(formatDeviceText(table(c.file), parsed->address, c.codeType).value_or("none"),
              c.written);
}

// Two cases worked out: "DL4999.31" is the code 0x1680 of DL plus bit 31 (0x1F), hence 0x169F.
// "07/R3ff" is station 7 shifted by ten bits, 7168, plus 0x3FF, 1023, hence address 8191. Lower
// case is accepted on input and written back in capitals.
INSTANTIATE_TEST_SUITE_P(
    Texts, GoodTextTest,
    ::testing::Values(
        // ordinary type: bit devices, hexadecimal and decimal
        GoodCase{"UC16.TBL", 1, "X0", 0x0200, 0, "X0", 0},
        GoodCase{"UC16.TBL", 1, "X3FF", 0x0200, 0x3FF, "X3FF", 0},
        GoodCase{"UC16.TBL", 1, "x1f", 0x0200, 0x1F, "X1F", 0},
        GoodCase{"UC16.TBL", 1, "Y010", 0x0400, 0x10, "Y10", 1},
        GoodCase{"UC16.TBL", 1, "M8191", 0x0600, 8191, "M8191", 2},
        GoodCase{"UC16.TBL", 1, "M0000", 0x0600, 0, "M0", 2},
        // bits of word devices: optional ".bit", 0-15 or 0-31 on 32-bit devices
        GoodCase{"UC16.TBL", 1, "D100", 0x1000, 100, "D100.0", 3},
        GoodCase{"UC16.TBL", 1, "D100.15", 0x100F, 100, "D100.15", 3},
        GoodCase{"UC16.TBL", 1, "W7FF.3", 0x1403, 0x7FF, "W7FF.3", 5},
        GoodCase{"UC16.TBL", 1, "DL4999.31", 0x169F, 4999, "DL4999.31", 6},
        // word devices; DL wins over D followed by "L"
        GoodCase{"UC16.TBL", 0, "D0", 0x1000, 0, "D0", 8},
        GoodCase{"UC16.TBL", 0, "d9999", 0x1000, 9999, "D9999", 8},
        GoodCase{"UC16.TBL", 0, "LS0000", 0x1200, 0, "LS0", 9},
        GoodCase{"UC16.TBL", 0, "W7ff", 0x1400, 0x7FF, "W7FF", 10},
        GoodCase{"UC16.TBL", 0, "DL10", 0x1680, 10, "DL10", 11},
        // machine mode: station in the high bits of the word address
        GoodCase{"SL4.TBL", 0, "01/LS0000", 0x1200, (1 << 10) | 0, "01/LS0", 4},
        GoodCase{"SL4.TBL", 0, "31/LS1023", 0x1200, (31 << 10) | 1023, "31/LS1023", 4},
        GoodCase{"SL4.TBL", 0, "07/R3ff", 0x1800, (7 << 10) | 0x3FF, "07/R3FF", 5},
        GoodCase{"SL4.TBL", 1, "02/M5", 0x0600, (2 << 10) | 5, "02/M5", 0},
        GoodCase{"SL4.TBL", 1, "02/LS5.9", 0x1209, (2 << 10) | 5, "02/LS5.9", 1},
        // PC type 255: LS over the whole word range
        GoodCase{"PC.TBL", 0, "LS0000", 0x1200, 0, "LS0", 3},
        GoodCase{"PC.TBL", 0, "LS65535", 0x1200, 65535, "LS65535", 3},
        GoodCase{"PC.TBL", 1, "LB65535", 0x2000, 65535, "LB65535", 0},
        // types with a nameless internal area written as digits alone
        GoodCase{"RP77.TBL", 0, "0000", 0x2200, 0, "0", 3},
        GoodCase{"RP77.TBL", 0, "9999", 0x2200, 9999, "9999", 3},
        GoodCase{"RP77.TBL", 1, "R999", 0x2400, 999, "R999", 0},
        GoodCase{"RP77.TBL", 1, "12.4", 0x2204, 12, "12.4", 1},
        GoodCase{"RG160.TBL", 0, "0000", 0x2680, 0, "0", 3},
        GoodCase{"RG160.TBL", 0, "T255", 0x2800, 255, "T255", 4}));

// A text that must be refused as a whole; there is no partial result to compare.
struct BadCase {
    const char* file;
    int codeType;
    const char* text;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.file << " " << c.text;
}

class BadTextTest : public ::testing::TestWithParam<BadCase> {};

// Only the refusal is checked, so each text should be wrong in a single way. Otherwise a case
// could go on passing after the rule it stands for is gone.
TEST_P(BadTextTest, IsRefused) {
    const auto& c = GetParam();
    EXPECT_FALSE(parseDeviceText(table(c.file), c.text, c.codeType).has_value());
}

// D4294967396 is 2^32 + 100: in 32-bit arithmetic it would wrap to the valid D100. 01/LS1024 would
// carry into the station bits and name address 0 of station 2. Station numbers take exactly two
// digits, so both "1/" and "001/" fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadTextTest,
    ::testing::Values(
        BadCase{"UC16.TBL", 1, ""}, BadCase{"UC16.TBL", 1, "X"}, BadCase{"UC16.TBL", 1, "X400"},
        BadCase{"UC16.TBL", 1, "M8192"}, BadCase{"UC16.TBL", 1, "M1F"},
        BadCase{"UC16.TBL", 1, "M-1"}, BadCase{"UC16.TBL", 1, "M 1"}, BadCase{"UC16.TBL", 1, "M1 "},
        BadCase{"UC16.TBL", 1, "Q1"},
        BadCase{"UC16.TBL", 1, "M1.0"},     // a plain bit device has no bit number
        BadCase{"UC16.TBL", 1, "D100.16"},  // 16-bit word: bits 0-15
        BadCase{"UC16.TBL", 1, "DL1.32"},   // 32-bit word: bits 0-31
        BadCase{"UC16.TBL", 1, "D100."}, BadCase{"UC16.TBL", 1, "D100.001"},
        BadCase{"UC16.TBL", 1, "D100.1.2"}, BadCase{"UC16.TBL", 0, "D10000"},
        BadCase{"UC16.TBL", 0, "D100.3"},  // no bit on word access
        BadCase{"UC16.TBL", 0, "M0"},      // bit devices are no word devices
        BadCase{"UC16.TBL", 0, "SD0"},     // system devices are published only
        BadCase{"UC16.TBL", 0, "W800"}, BadCase{"UC16.TBL", 0, "WG"},
        BadCase{"UC16.TBL", 0, "D00000000000"},  // more than ten digits
        BadCase{"UC16.TBL", 0, "D4294967396"},   // would wrap in 32 bits
        BadCase{"UC16.TBL", 0, "01/D100"},       // no station numbers on this type
        BadCase{"UC16.TBL", 2, "D100"},          // unknown code type
        BadCase{"UC16.TBL", 0, "D000000000000000000000000000000001"},      // longer than 31 bytes
        BadCase{"SL4.TBL", 0, "LS0"},                                      // station number missing
        BadCase{"SL4.TBL", 0, "00/LS0"}, BadCase{"SL4.TBL", 0, "32/LS0"},  // stations 1-31
        BadCase{"SL4.TBL", 0, "1/LS0"}, BadCase{"SL4.TBL", 0, "001/LS0"},
        BadCase{"SL4.TBL", 0, "01-LS0"}, BadCase{"SL4.TBL", 0, "01/LS1024"},
        BadCase{"SL4.TBL", 0, "01/R400"}, BadCase{"PC.TBL", 0, "LS65536"},
        BadCase{"PC.TBL", 0, "LB0"}, BadCase{"RP77.TBL", 0, "10000"},
        BadCase{"RP77.TBL", 0, "LS0000"}, BadCase{"RG160.TBL", 0, "5000"},
        BadCase{"RG160.TBL", 0, "T256"}));

// Writes `value` in the address style of the device.
std::string addressText(const DeviceEntry& e, uint32_t value) {
    // Ten decimal digits and the terminator are the longest a 32-bit value can need, so 16 bytes
    // are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, e.hexAddress() ? "%X" : "%u", value);
    return e.name + buffer;
}

// Takes the limits from the tables themselves, so a changed or added device line is covered
// without a new case here. A new table file has to be added to the list below.
TEST(DeviceRangeTest, EveryDeviceOfEveryTypeAcceptsItsEdgesAndRefusesBeyond) {
    for (const char* file : {"UC16.TBL", "SL4.TBL", "PC.TBL", "RP77.TBL", "RG160.TBL"}) {
        const ControllerTable& t = table(file);
        // Machine-mode texts need a station in front. Station 1 must lie within the range of every
        // such table in the list, as it does for SL4.
        const std::string station = t.machineMode ? "01/" : "";
        for (int codeType : {0, 1}) {
            // Must agree with the choice the parser makes: 1 for bit devices, 0 for word devices.
            const auto& devices = codeType ? t.bitDevices : t.wordDevices;
            for (const auto& e : devices) {
                // Names the table and device in any failure below, which the loops would otherwise
                // hide.
                SCOPED_TRACE(std::string(file) + " " + e.name);
                for (uint32_t edge : {e.lowest, e.highest}) {
                    auto parsed = parseDeviceText(t, station + addressText(e, edge), codeType);
                    ASSERT_TRUE(parsed.has_value()) << addressText(e, edge);
                    // On a machine-mode type the parsed address still contains station 1, that is
                    // 1024 more than the edge, so the station is cut off before comparing.
                    EXPECT_EQ(t.machineMode ? cutStation(parsed->address.address)
                                            : parsed->address.address,
                              edge);
                    // The mask drops the five bits of the bit number and leaves class and
                    // sub-code, which belong to the device itself.
                    EXPECT_EQ(parsed->address.code & 0xFFE0, e.code());
                    auto written = formatDeviceText(t, parsed->address, codeType);
                    ASSERT_TRUE(written.has_value());
                    // The written text need not equal the input, since a bit of a word device
                    // gains its ".0". It has to lead back to the same address, though.
                    auto again = parseDeviceText(t, *written, codeType);
                    ASSERT_TRUE(again.has_value()) << *written;
                    EXPECT_EQ(again->address.address, parsed->address.address);
                }
                // With a lowest address of 0 there is nothing below, and the unsigned subtraction
                // would wrap to 4294967295.
                if (e.lowest > 0) {
                    EXPECT_FALSE(
                        parseDeviceText(t, station + addressText(e, e.lowest - 1), codeType));
                }
                // The sum is made in 32 bits, so 65535 + 1 stays 65536 and does not become 0. On
                // SL4 an accepted 1024 would spill over into station 2.
                EXPECT_FALSE(parseDeviceText(t, station + addressText(e, e.highest + 1), codeType));
            }
        }
    }
}

// An address for which formatDeviceText must give no text, the opposite direction of BadCase.
struct UnknownAddressCase {
    const char* file;
    int codeType;
    uint16_t code;
    uint16_t address;
};

class UnknownAddressTest : public ::testing::TestWithParam<UnknownAddressCase> {};

TEST_P(UnknownAddressTest, GivesNoText) {
    const auto& c = GetParam();
    EXPECT_FALSE(formatDeviceText(table(c.file), DEVADRSTR{c.code, c.address}, c.codeType));
}

// 0x1010 sets bit 16 on D, whose words end at bit 15. 0x1020 differs from D only above the five
// bits of the bit number, so it must not be taken for D. 32u << 10 is station 32, one more than
// SL4 has.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UnknownAddressTest,
    ::testing::Values(UnknownAddressCase{"UC16.TBL", 0, 0x1000, 10000},  // beyond D9999
                      UnknownAddressCase{"UC16.TBL", 0, 0x1003, 10},     // bit on a word access
                      UnknownAddressCase{"UC16.TBL", 1, 0x0601, 10},     // bit on a bit device
                      UnknownAddressCase{"UC16.TBL", 1, 0x1010, 10},     // bit 16 of a 16-bit word
                      UnknownAddressCase{"UC16.TBL", 0, 0x1020, 10},     // sub-code of no device
                      UnknownAddressCase{"UC16.TBL", 0, 0x3000, 0},      // system device
                      UnknownAddressCase{"UC16.TBL", 0, 0x4080, 10000},  // QMR area is not ours
                      UnknownAddressCase{"SL4.TBL", 0, 0x1200, 5},       // station 0
                      UnknownAddressCase{"SL4.TBL", 0, 0x1200, 32u << 10}));

// 0x1100 has class 0x11, which is looked up as 0x10 and therefore gives D. Table files cannot
// contain odd classes, so no device of its own can be meant.
TEST(DeviceTextTest, IgnoresTheLowestBitOfTheClassLikeTheDeviceLimits) {
    EXPECT_EQ(formatDeviceText(table("UC16.TBL"), DEVADRSTR{0x1100, 7}, 0).value_or(""), "D7");
}

// A text and the length of the device name it starts with. Length 0 is a valid answer for a
// nameless area and differs from -1.
struct NameCase {
    const char* file;
    int codeType;
    const char* text;
    int length;  // -1: no device name
};

class DeviceNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNameTest, FindsTheNamePart) {
    const auto& c = GetParam();
    // Tests whether a length is present, not whether it is zero, so that 0 for "0000" does not
    // turn into -1.
    auto length = deviceNameLength(table(c.file), c.text, c.codeType);
    EXPECT_EQ(length ? static_cast<int>(*length) : -1, c.length);
}

// The longest fitting name wins, so "DL100" gives 2 and not the 1 of D. A name without any address
// counts as well, unlike in parseDeviceText. The empty text gives -1 on UC16, which has no
// nameless word device.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNameTest,
    ::testing::Values(NameCase{"UC16.TBL", 0, "D100", 1}, NameCase{"UC16.TBL", 0, "DL100", 2},
                      NameCase{"UC16.TBL", 0, "ls12", 2}, NameCase{"UC16.TBL", 0, "DL", 2},
                      NameCase{"UC16.TBL", 0, "D", 1}, NameCase{"UC16.TBL", 0, "Q1", -1},
                      NameCase{"UC16.TBL", 0, "", -1}, NameCase{"UC16.TBL", 1, "M12", 1},
                      NameCase{"RP77.TBL", 0, "0000", 0}, NameCase{"RP77.TBL", 1, "R5", 1},
                      NameCase{"RG160.TBL", 0, "T1", 1}));

TEST(DeviceTextTest, ListsTheDeviceNamesOfEachCodeTypeInTableOrder) {
    EXPECT_EQ(deviceNames(table("UC16.TBL"), 1),
              (std::vector<std::string>{"X", "Y", "M", "D", "LS", "W", "DL"}));
    EXPECT_EQ(deviceNames(table("UC16.TBL"), 0),
              (std::vector<std::string>{"D", "LS", "W", "DL", "DH", "DX"}));
    // A nameless device is listed as an empty string and not left out, so the list keeps its count
    // and order.
    EXPECT_EQ(deviceNames(table("RP77.TBL"), 0), (std::vector<std::string>{""}));
    EXPECT_TRUE(deviceNames(table("UC16.TBL"), 5).empty());
}

// A device address with its type, and the number of bits from there to the end of its word. 0
// means there is no bit run to count.
struct ContinuityCase {
    uint16_t code;
    uint16_t address;
    uint8_t deviceType;
    bool bitAccess;
    uint32_t expected;
};

class BitContinuityTest : public ::testing::TestWithParam<ContinuityCase> {};

TEST_P(BitContinuityTest, CountsBitsToTheEndOfTheWord) {
    const auto& c = GetParam();
    EXPECT_EQ(bitContinuity(DEVADRSTR{c.code, c.address}, c.deviceType, c.bitAccess), c.expected);
}

// On a bit device the count is 16 minus the address modulo 16: M17 gives 16 - 1 = 15. On a word
// device it is the word width minus the bit number: DL10.31 gives 32 - 31 = 1. Bit 17 of a 16-bit
// word has to give 0, as the subtraction would fall below zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitContinuityTest,
    ::testing::Values(ContinuityCase{0x0600, 0, 0, true, 16},   // M0: a whole word ahead
                      ContinuityCase{0x0600, 15, 0, true, 1},   // M15: last bit of its word
                      ContinuityCase{0x0600, 17, 8, true, 15},  // device type 8 is a bit device
                      ContinuityCase{0x0600, (3 << 10) | 20, 14, true, 12},  // station ignored
                      ContinuityCase{0x1000, 100, 1, true, 16},              // D100.0
                      ContinuityCase{0x100F, 100, 1, true, 1},               // D100.15
                      ContinuityCase{0x1680, 10, 2, true, 32},               // DL10.0: 32-bit word
                      ContinuityCase{0x169F, 10, 2, true, 1},                // DL10.31
                      ContinuityCase{0x1011, 10, 1, true, 0},    // bit 17 of a 16-bit word
                      ContinuityCase{0x1000, 100, 1, false, 0},  // word access
                      ContinuityCase{0x0600, 3, 0, false, 0}));

// (31 << 10) | 1023 is 32767; keeping the low ten bits leaves 1023. An address without station
// bits comes back unchanged.
TEST(DeviceTextTest, CutsTheStationOffAWordAddress) {
    EXPECT_EQ(cutStation((31u << 10) | 1023), 1023u);
    EXPECT_EQ(cutStation(1u << 10), 0u);
    EXPECT_EQ(cutStation(5), 5u);
}

}  // namespace
}  // namespace outside::laddertab

namespace outside::laddertab {
namespace {

// Ties a table to the text of its default word area, so that an edit of a table that drops or
// narrows this area is noticed.
struct AreaNameCase {
    const char* file;
    const char* text;  // the node's default word area as the client library names it
    bool is32Bit;      // a 16-bit access is refused there, so the caller falls back to 32 bits
};

class InternalAreaTest : public ::testing::TestWithParam<AreaNameCase> {};

// Parses the area name as a word access and looks at the width only; the exact codes are covered
// by the text cases above.
TEST_P(InternalAreaTest, EveryShippedTypeKnowsItsDefaultWordArea) {
    const auto& c = GetParam();
    auto parsed = parseDeviceText(table(c.file), c.text, LTAB_CODE_WORD);
    ASSERT_TRUE(parsed.has_value());
    // Bit 0x80 of the code marks the 32-bit areas here: RG160 gives 0x2680, where it is set, while
    // 0x1200 and 0x2200 leave it clear.
    EXPECT_EQ((parsed->address.code & 0x80) != 0, c.is32Bit);
}

INSTANTIATE_TEST_SUITE_P(Types, InternalAreaTest,
                         ::testing::Values(AreaNameCase{"UC16.TBL", "LS0000", false},
                                           AreaNameCase{"SL4.TBL", "01/LS0000", false},
                                           AreaNameCase{"PC.TBL", "LS0000", false},
                                           AreaNameCase{"RP77.TBL", "0000", false},
                                           AreaNameCase{"RG160.TBL", "0000", true}));

}  // namespace
}  // namespace outside::laddertab
