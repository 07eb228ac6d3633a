// The table-file reader: the shipped tables, and malformed files that must be refused with an
// error naming the fault.
#include "laddertab/table_file.h"

#include "shipped_tables.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace outside::laddertab {
namespace {

using test::shippedTable;

// Runs the table reader on the shipped files and on faulty texts, both as parameterized tests. For
// a shipped file the parsed fields and the device count of each section are compared with known
// values. For a faulty text the reader must return false and its message must contain the expected
// fragment. Separate tests cover derived device properties, files that cannot be opened or are too
// large, and the layout freedoms a valid text may use.
struct ShippedCase {
    const char* file;
    uint16_t type;
    const char* comment;
    bool machineMode;
    uint16_t minStation, maxStation;
    size_t bits, words, systems;
};

class ShippedTableTest : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedTableTest, ReadsTypeCommentsAndSections) {
    const auto& c = GetParam();
    // A failed read is recorded by shippedTable but does not stop the test, so the comparisons
    // below still run on whatever the table then holds.
    ControllerTable t = shippedTable(c.file);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.comment, c.comment);
    EXPECT_EQ(t.machineMode, c.machineMode);
    EXPECT_EQ(t.minStation, c.minStation);
    EXPECT_EQ(t.maxStation, c.maxStation);
    EXPECT_EQ(t.bitDevices.size(), c.bits);
    EXPECT_EQ(t.wordDevices.size(), c.words);
    EXPECT_EQ(t.systemDevices.size(), c.systems);
}

// The last three numbers count devices without end marks: UC16 has 7 + 6 + 1 = 14 here, while its
// block has 17 entries. Types without machine mode are expected to report both stations as 0.
INSTANTIATE_TEST_SUITE_P(
    Tables, ShippedTableTest,
    ::testing::Values(ShippedCase{"UC16.TBL", 16, "Unit Controller UC-16", false, 0, 0, 7, 6, 1},
                      ShippedCase{"SL4.TBL", 0xA021, "Station Link SL-4", true, 1, 31, 3, 2, 0},
                      ShippedCase{"PC.TBL", 255, "Personal Computer", false, 0, 0, 2, 1, 0},
                      ShippedCase{"RP77.TBL", 77, "Relay Panel RP-77", false, 0, 0, 2, 1, 0},
                      ShippedCase{"RG160.TBL", 160, "Register Panel RG-160", false, 0, 0, 2, 2, 0}),
    [](const auto& testInfo) {
        // A test name may not contain a dot, so the extension is cut off: "UC16.TBL" becomes
        // "UC16".
        std::string name = testInfo.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(TableFileTest, ReadsDeviceFieldsAndLocalizedComment) {
    ControllerTable t = shippedTable("UC16.TBL");
    EXPECT_EQ(t.localizedComment, "汎用機 UC-16");
    // Must stop the test when it fails, because the indexing below would otherwise run past the
    // end of the vector.
    ASSERT_GE(t.wordDevices.size(), 4u);
    const DeviceEntry& w = t.wordDevices[2];
    EXPECT_EQ(w.name, "W");
    EXPECT_EQ(w.deviceClass, 0x14);
    EXPECT_TRUE(w.hexAddress());
    EXPECT_EQ(w.highest, 0x7FFu);
    const DeviceEntry& dl = t.wordDevices[3];
    EXPECT_TRUE(dl.is32Bit());
    // The class is the high byte and the sub-code fills the top three bits of the low byte: class
    // 0x16 with sub-code 4 gives 0x1600 + (4 << 5) = 0x1680.
    EXPECT_EQ(dl.code(), 0x1680);
    // The word-swapped areas: bit 6 alone, and bits 6 and 7 on a 32-bit device.
    ASSERT_EQ(t.wordDevices.size(), 6u);
    // Sub-code 2 shifted left by 5 is 0x40, which sets bit 6 alone. Sub-code 6 on the next device
    // gives 0xC0, bits 6 and 7.
    EXPECT_EQ(t.wordDevices[4].code(), 0x1840);
    EXPECT_FALSE(t.wordDevices[4].is32Bit());
    EXPECT_EQ(t.wordDevices[5].code(), 0x1AC0);
    EXPECT_TRUE(t.wordDevices[5].is32Bit());
    EXPECT_EQ(shippedTable("SL4.TBL").extendedChgAscii, 2);
}

struct MalformedCase {
    const char* name;
    std::string text;
    const char* error;  // a part of the error text
};

// GoogleTest finds this overload through the namespace of MalformedCase, so it has to stay beside
// the type. Failures then show the case name instead of the whole text.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kHead = "[type]\ntype = 16\ncomment = T\n";

class MalformedTableTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTableTest, IsRefusedWithAnError) {
    ControllerTable t;
    std::string error;
    EXPECT_FALSE(readTableText(GetParam().text, t, error));
    // Checking the message as well as the result makes sure the text was refused for the intended
    // fault and not for some other one.
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// A device line holds name, class, sub-code, device type, attribute, lowest and highest address.
// Several cases sit one step beyond a limit: type 65536, a 30-byte comment, station 64, machine
// address 1024 and sub-code 8. In AmbiguousHexName, attribute 1 gives D hexadecimal addresses, so
// text like DB5 could mean address B5 of D or address 5 of DB. When adding a case, keep the rest
// of its text valid, or another error may be reported first.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedTableTest,
    ::testing::Values(
        MalformedCase{"Empty", "", "needs type and comment"},
        MalformedCase{"NoComment", "[type]\ntype = 16\n", "needs type and comment"},
        MalformedCase{"TextBeforeSection", "type = 16\n", "line 1: text before the first section"},
        MalformedCase{"UnknownSection", "[types]\n", "unknown section"},
        MalformedCase{"SectionTwice", kHead + "[bit]\n[bit]\n", "given twice"},
        MalformedCase{"KeyTwice", kHead + "type = 17\n", "key given twice"},
        MalformedCase{"UnknownKey", kHead + "colour = red\n", "unknown key"},
        MalformedCase{"TypeTooLarge", "[type]\ntype = 65536\ncomment = T\n", "bad type"},
        MalformedCase{"TypeNotNumber", "[type]\ntype = 1x\ncomment = T\n", "bad type"},
        MalformedCase{"CommentTooLong",
                      "[type]\ntype = 1\ncomment = " + std::string(30, 'c') + "\n",
                      "1 to 29 bytes"},
        MalformedCase{"CommentBrokenUtf8", "[type]\ntype = 1\ncomment = a\xE3\x81\n", "UTF-8"},
        MalformedCase{"StationsOnPlainType", kHead + "stations = 1-31\n", "0xA000"},
        MalformedCase{"MachineTypeWithoutStations", "[type]\ntype = 0xA001\ncomment = T\n",
                      "0xA000"},
        MalformedCase{"StationsReversed", "[type]\ntype = 0xA001\ncomment = T\nstations = 9-3\n",
                      "stations must be"},
        MalformedCase{"StationAbove63", "[type]\ntype = 0xA001\ncomment = T\nstations = 1-64\n",
                      "stations must be"},
        MalformedCase{
            "MachineAddressBeyond1023",
            "[type]\ntype = 0xA001\ncomment = T\nstations = 1-3\n[word]\nD 2 0 1 0 0 1024\n",
            "beyond address 1023"},
        MalformedCase{"TooFewFields", kHead + "[word]\nD 2 0 1 0 0\n", "7 fields"},
        MalformedCase{"TooManyFields", kHead + "[word]\nD 2 0 1 0 0 9 9\n", "7 fields"},
        MalformedCase{"NameTooLong", kHead + "[word]\nABCDEF 2 0 1 0 0 9\n", "device name"},
        MalformedCase{"NameLowerCase", kHead + "[word]\nd 2 0 1 0 0 9\n", "device name"},
        MalformedCase{"NameIsMark", kHead + "[word]\nENDWD 2 0 1 0 0 9\n", "device name"},
        MalformedCase{"OddClass", kHead + "[word]\nD 3 0 1 0 0 9\n", "device class"},
        MalformedCase{"ActionClass", kHead + "[word]\nD 0x40 0 1 0 0 9\n", "device class"},
        MalformedCase{"ClassTwice", kHead + "[word]\nD 2 0 1 0 0 9\nE 2 0 1 0 0 9\n",
                      "already used"},
        MalformedCase{"NameTwice", kHead + "[word]\nD 2 0 1 0 0 9\nD 4 0 1 0 0 9\n",
                      "already used"},
        MalformedCase{"SubCodeAbove7", kHead + "[word]\nD 2 8 1 0 0 9\n", "sub-code"},
        MalformedCase{"RangeReversed", kHead + "[word]\nD 2 0 1 0 9 0\n", "address range"},
        MalformedCase{"RangeBeyondWord", kHead + "[word]\nD 2 0 1 0 0 65536\n", "address range"},
        MalformedCase{"WordDeviceOfBitType", kHead + "[word]\nD 2 0 8 0 0 9\n", "device type"},
        MalformedCase{"AmbiguousHexName", kHead + "[bit]\nD 2 0 0 1 0 9\nDB 4 0 0 0 0 9\n",
                      "ambiguous"},
        MalformedCase{"LineTooLong", kHead + "# " + std::string(600, 'x') + "\n", "line too long"},
        MalformedCase{"TooManyDevices",
                      [] {
                          std::string text = kHead + "[system]\n";
                          // The <= writes one device more than the limit.
                          for (int i = 0; i <= static_cast<int>(kMaxDevicesPerSection); ++i) {
                              // Classes must be even, unique and not 0x40, or a different error
                              // would come first. They run 2, 4, up to 62 at i = 30; i = 31 would
                              // give 64 and is moved to 66, and i = 32 gives 68, so the shift
                              // causes no duplicate.
                              const int cls = 2 + 2 * i + (2 + 2 * i >= 0x40 ? 2 : 0);
                              // Two letters counted in base 26 keep the names distinct: i = 0 is
                              // AA, 25 is AZ and 26 is BA.
                              text += std::string{char('A' + i / 26), char('A' + i % 26)} + " " +
                                      std::to_string(cls) + " 0 1 0 0 9\n";
                          }
                          return text;
                      }(),
                      "too many devices"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class TableFileHomeTest : public testing_support::SystemHomeTest {};

TEST_F(TableFileHomeTest, RefusesMissingAndOversizedFiles) {
    ControllerTable t;
    std::string error;
    EXPECT_FALSE(readTableFile("/nonexistent/NONE.TBL", t, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    auto big = home() / "BIG.TBL";
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read.
        std::ofstream out(big);
        out << kHead;
        // Each line is 10 bytes. For a limit of 65536 that makes 6553 lines or 65530 bytes, and
        // only the 29 bytes of kHead push the file over it, to 65559. The content is otherwise
        // valid, so size is the only reason to refuse it.
        for (size_t i = 0; i < kMaxTableFileBytes / 10; ++i) out << "# comment\n";
    }
    EXPECT_FALSE(readTableFile(big, t, error));
    EXPECT_NE(error.find("larger than 64 KiB"), std::string::npos) << error;
}

TEST(TableFileTest, AcceptsCommentsBlankLinesAndCarriageReturns) {
    ControllerTable t;
    std::string error;
    ASSERT_TRUE(
        readTableText("# head\r\n\r\n[type]\r\n  type = 0x10 \r\ncomment = T\r\n[word]\r\n"
                      "D\t0x10\t0\t1\t0\t0\t99\r\n",
                      t, error))
        << error;
    // The value was written as 0x10 with spaces around it and a carriage return behind it, and the
    // device line below separates its fields with tabs.
    EXPECT_EQ(t.type, 16);
    ASSERT_EQ(t.wordDevices.size(), 1u);
    EXPECT_EQ(t.wordDevices[0].highest, 99u);
}

}  // namespace
}  // namespace outside::laddertab
