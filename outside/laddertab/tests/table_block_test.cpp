// The raw table block checked byte by byte at the offsets its readers use: header, device
// entries with their end marks, type settings and localized comments.
#include "laddertab/table_block.h"

#include "shipped_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace outside::laddertab {
namespace {

// Decodes the bytes that makeTableBlock returns with small readers of its own, so the layout is
// checked without using the production code that reads it. A block is a 60-byte header, 38-byte
// entries, 50 bytes of settings and, when a localized comment exists, 30 more bytes for it.
// Numbers are stored low byte first. The settings offset depends on the number of entries, end
// marks included, so tests derive it first and then read fields relative to it.
uint16_t word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t dword(const std::vector<uint8_t>& b, size_t at) {
    return word(b, at) | (static_cast<uint32_t>(word(b, at + 2)) << 16);
}

// The text of a fixed field, up to its terminator; the field must hold one.
std::string field(const std::vector<uint8_t>& b, size_t at, size_t width) {
    // This pointer is not range-checked as at() is, so the block must reach at + width before
    // field is called.
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    size_t n = strnlen(p, width);
    EXPECT_LT(n, width) << "field at " << at << " is not terminated";
    // The whole rest of the field must be zero, so leftover bytes after the terminator fail too.
    for (size_t i = n; i < width; ++i) EXPECT_EQ(b.at(at + i), 0) << "padding at " << at + i;
    return std::string(p, n);
}

struct EntryExpect {
    const char* name;
    uint8_t deviceClass, attribute;
    int8_t subCode;
    uint32_t lowest, highest;
    uint8_t deviceType;
};

void expectEntry(const std::vector<uint8_t>& b, size_t index, const EntryExpect& e) {
    // Entries follow the header without gaps: entry 0 starts at 60, entry 1 at 98 and entry 7 at
    // 326.
    const size_t at = 60 + 38 * index;
    SCOPED_TRACE("entry " + std::to_string(index) + " " + e.name);
    for (size_t i = 0; i < 18; ++i) EXPECT_EQ(b.at(at + i), 0);
    // Six bytes hold at most five characters and the terminator, which a mark such as ENDBD fills
    // exactly.
    EXPECT_EQ(field(b, at + 18, 6), e.name);
    EXPECT_EQ(b.at(at + 24), e.deviceClass);
    EXPECT_EQ(b.at(at + 25), e.attribute);
    EXPECT_EQ(static_cast<int8_t>(b.at(at + 26)), e.subCode);
    EXPECT_EQ(b.at(at + 27), 0);
    EXPECT_EQ(b.at(at + 28), 0);
    EXPECT_EQ(dword(b, at + 29), e.lowest);
    EXPECT_EQ(dword(b, at + 33), e.highest);
    EXPECT_EQ(b.at(at + 37), e.deviceType);
}

TEST(TableBlockTest, OrdinaryTypeLaysOutHeaderEntriesSettingsAndComments) {
    auto b = makeTableBlock(test::shippedTable("UC16.TBL"));
    // Each section's devices are followed by one end mark: 7 + 1, 6 + 1 and 1 + 1 make 17 entries.
    // The settings then start at 60 + 38 * 17 = 706 and the block is 786 bytes long.
    const size_t entries = 7 + 1 + 6 + 1 + 1 + 1;
    const size_t settings = 60 + 38 * entries;
    ASSERT_EQ(b.size(), settings + 50 + 30);

    EXPECT_EQ(b[0], 'L');
    EXPECT_EQ(b[1], 'T');
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(word(b, 3), 16);
    EXPECT_EQ(field(b, 5, 30), "Unit Controller UC-16");
    for (size_t i = 35; i < 50; ++i) EXPECT_EQ(b[i], 0);
    EXPECT_EQ(b[50], 1);  // one localized comment
    EXPECT_EQ(b[51], 0);  // no further list
    EXPECT_EQ(dword(b, 52), b.size());
    EXPECT_EQ(word(b, 56), 0);
    EXPECT_EQ(word(b, 58), entries);

    // D, LS, W and DL appear in both the bit and the word section with equal values, so only their
    // position before or after ENDBD tells which section they belong to.
    const EntryExpect expected[] = {{"X", 0x02, 1, 0, 0, 0x3FF, 0}, {"Y", 0x04, 1, 0, 0, 0x3FF, 8},
                                    {"M", 0x06, 0, 0, 0, 8191, 0},  {"D", 0x10, 0, 0, 0, 9999, 1},
                                    {"LS", 0x12, 0, 0, 0, 4095, 1}, {"W", 0x14, 1, 0, 0, 0x7FF, 1},
                                    {"DL", 0x16, 0, 4, 0, 4999, 2}, {"ENDBD", 0, 0, 0, 0, 0, 0},
                                    {"D", 0x10, 0, 0, 0, 9999, 1},  {"LS", 0x12, 0, 0, 0, 4095, 1},
                                    {"W", 0x14, 1, 0, 0, 0x7FF, 1}, {"DL", 0x16, 0, 4, 0, 4999, 2},
                                    {"DH", 0x18, 0, 2, 0, 4999, 1}, {"DX", 0x1A, 0, 6, 0, 4999, 2},
                                    {"ENDWD", 0, 0, 0, 0, 0, 0},    {"SD", 0x30, 0, 0, 0, 511, 1},
                                    {"ENDSY", 0, 0, 0, 0, 0, 0}};
    for (size_t i = 0; i < entries; ++i) expectEntry(b, i, expected[i]);

    EXPECT_EQ(b[settings + 0], 0);  // no machine mode
    EXPECT_EQ(word(b, settings + 1), 0);
    EXPECT_EQ(word(b, settings + 3), 0);
    EXPECT_EQ(b[settings + 46], 1);  // EXTENDED_CHG_ASCI default
    for (size_t i : {5, 6, 20, 45, 47, 48, 49}) EXPECT_EQ(b[settings + i], 0) << i;
    EXPECT_EQ(field(b, settings + 50, 30), "汎用機 UC-16");
}

TEST(TableBlockTest, MachineModeTypeCarriesItsStationsAndNoLocalizedCommentWhenNoneIsGiven) {
    ControllerTable t = test::shippedTable("SL4.TBL");
    t.localizedComment.clear();
    auto b = makeTableBlock(t);
    // The empty system section still writes its mark, the last 1 in the sum. Eight entries put the
    // settings at 364, and without a localized comment the block ends at 414.
    const size_t settings = 60 + 38 * (3 + 1 + 2 + 1 + 0 + 1);
    ASSERT_EQ(b.size(), settings + 50);
    EXPECT_EQ(word(b, 3), 0xA021);
    EXPECT_EQ(b[50], 0);
    EXPECT_EQ(word(b, 58), 8);
    expectEntry(b, 3, {"ENDBD", 0, 0, 0, 0, 0, 0});
    expectEntry(b, 5, {"R", 0x18, 1, 0, 0, 0x3FF, 1});
    expectEntry(b, 7, {"ENDSY", 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(b[settings + 0], 1);
    EXPECT_EQ(word(b, settings + 1), 1);
    EXPECT_EQ(word(b, settings + 3), 31);
    EXPECT_EQ(b[settings + 5], 10);
    EXPECT_EQ(b[settings + 46], 2);
}

TEST(TableBlockTest, NamelessDeviceHasAnEmptyNameField) {
    auto b = makeTableBlock(test::shippedTable("RG160.TBL"));
    expectEntry(b, 0, {"", 0x26, 0, 4, 0, 4999, 2});
    // Two bit devices and ENDBD take entries 0 to 2, so entry 3 is the first word device.
    expectEntry(b, 3, {"", 0x26, 0, 4, 0, 4999, 2});
    EXPECT_EQ(word(b, 3), 160);
}

TEST(TableBlockTest, LongestCommentsStayTerminated) {
    ControllerTable t;
    std::string error;
    const std::string longest(29, 'C');
    ASSERT_TRUE(readTableText("[type]\ntype = 7\ncomment = " + longest +
                                  "\ncomment-ja = あいうえおかきくけ\n",  // 27 bytes
                              t, error))
        << error;
    auto b = makeTableBlock(t);
    EXPECT_EQ(field(b, 5, 30), longest);
    // With no devices, only the three end marks remain, and the settings start at 174.
    const size_t settings = 60 + 38 * 3;
    EXPECT_EQ(field(b, settings + 50, 30), "あいうえおかきくけ");
}

}  // namespace
}  // namespace outside::laddertab
