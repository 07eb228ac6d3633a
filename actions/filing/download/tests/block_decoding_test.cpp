// The block decoding both builders share: cell texts by data format (hexadecimal, BCD, signed and
// unsigned decimal, 16 and 32 bits), block names, item counts and the parts a large sheet is read
// in.
#include "actions/filing_download/download_texts.h"
#include "actions/filing_download/image_builder.h"

#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <cstring>

namespace actions::filing_download {
namespace {

// The format is part of the mode: 0 is unsigned decimal, and a mode of 3 is refused, as a case
// below shows.
constexpr int16_t kHex = 1;
constexpr int16_t kBcd = 2;
constexpr int16_t kSigned = 8;

// The context points at the `easy` double, which keeps the log lines for the tests to read. Each
// test makes its own builder on that context.
class BlockDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log lines are compared with English texts, so the language has to be fixed.
        setenv("CORVANE_LANGUAGE", "en", 1);
        context.easy = &easy;
        context.log = RangeSetLog{&easy, "TolFilingW:Test:", &downloadTexts()};
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }

    // A range whose column 1 holds the name in row 10 and `cells` from row 11.
    CRangeSet column(const std::string& name, const std::vector<std::string>& cells) {
        CRangeSet range(kDownloadRangeBuild);
        // One cell gives 14 rows: ten down to the name, the cell, and three spare rows. The
        // workbook builder also adds three to the item count when it sizes its range.
        range.SetWorkRange(1, 1, 10 + static_cast<int32_t>(cells.size()) + 3, 2);
        range.SetValue(10, 1, automation::Variant(name));
        for (size_t i = 0; i < cells.size(); ++i)
            range.SetValue(11 + static_cast<int32_t>(i), 1, automation::Variant(cells[i]));
        return range;
    }

    actions::testing::TolEasyDouble easy;
    BuilderContext context;
};

// Accepted values are kept as 16-bit patterns. Without the signed bit the decimal range runs from
// -32768 to 65535, so "65535" is stored as -1 and "-5" is still taken. With it, "32768" is already
// too large.
TEST_F(BlockDecodingTest, SixteenBitCellsByFormat) {
    struct Case {
        int16_t mode;
        const char* text;
        bool accepted;
        int16_t value;
    };
    // BCD digits become hexadecimal digits, so "1234" is 0x1234, which is 4660. Halves round to
    // the even neighbour: "2.5" gives 2 and "3.5" gives 4. An empty hexadecimal cell is 0.
    const Case cases[] = {
        {kHex, "7fff", true, 32767},      {kHex, "8000", true, -32768},  {kHex, "FFFF", true, -1},
        {kHex, "12345", false, 0},        {kHex, "G1", false, 0},        {kHex, "", true, 0},
        {kBcd, "0099", true, 0x0099},     {kBcd, "1234", true, 0x1234},  {kBcd, "9A", false, 0},
        {0, "65535", true, -1},           {0, "65536", false, 0},        {0, "-5", true, -5},
        {0, "32768", true, -32768},       {0, "-32769", false, 0},       {kSigned, "32767", true, 32767},
        {kSigned, "32768", false, 0},     {kSigned, "2.5", true, 2},     {kSigned, "3.5", true, 4},
        {kSigned, "-32768", true, -32768}, {0, "abc", false, 0},         {3, "1", false, 0},
        // Plain integers and what only looks like one.
        {kSigned, "-0", true, 0},         {0, "00065535", true, -1},     {kSigned, "007", true, 7},
        {kSigned, "12a", false, 0},       {kSigned, "-", false, 0},      {kSigned, "--1", false, 0},
        {kSigned, "999999999999999999", false, 0}, {kSigned, "-1234567890123456789", false, 0},
        {kSigned, "+12", true, 12},       {kSigned, "1e2", true, 100},
    };
    for (const Case& c : cases) {
        // A new builder for each case, so that a value left from the case before cannot pass for a
        // result.
        CImageBuilder builder(context);
        CRangeSet range = column("name", {c.text});
        // Cleared so that the count of one line below belongs to this case alone.
        easy.log.clear();
        const int16_t result = builder.ReadBlock16(range, 1, 1, c.mode, 10);
        // An assertion and not an expectation, because the value read next exists only if the
        // decoding gave the expected result.
        ASSERT_EQ(result, c.accepted ? kDecodeOk : kDecodeDataError) << c.mode << " " << c.text;
        if (c.accepted) {
            EXPECT_EQ(builder.words().at(0), c.value) << c.mode << " " << c.text;
        } else {
            ASSERT_EQ(easy.log.size(), 1u);
            EXPECT_EQ(easy.log[0].level, kLogError);
            EXPECT_EQ(easy.log[0].text, "Data error in the file.");
        }
    }
}

// "FFFF" shows the difference between the widths: it is 65535 here but -1 in a 16-bit file,
// because only the top bit of the full width makes a value negative.
TEST_F(BlockDecodingTest, ThirtyTwoBitCellsReadShortHexAsUnsigned) {
    struct Case {
        int16_t mode;
        const char* text;
        bool accepted;
        int32_t value;
    };
    // The limits move to 32 bits: unsigned "4294967295" is stored as -1 and "2147483648" as
    // INT32_MIN, while one more than the largest unsigned value is refused. Rounding to even
    // stays, so "4.5" gives 4.
    const Case cases[] = {
        {kHex, "FFFF", true, 65535},          {kHex, "ffffffff", true, -1},
        {kHex, "80000000", true, INT32_MIN},  {kHex, "123456789", false, 0},
        {kBcd, "99999999", true, static_cast<int32_t>(0x99999999u)}, {kBcd, "0099", true, 0x99},
        {kBcd, "12A", false, 0},              {0, "4294967295", true, -1},
        {0, "2147483648", true, INT32_MIN},   {0, "4294967296", false, 0},
        {kSigned, "2147483647", true, INT32_MAX}, {kSigned, "2147483648", false, 0},
        {kSigned, "-2147483648", true, INT32_MIN}, {0, "-5", true, -5},
        {kSigned, "-0", true, 0},             {0, "0004294967295", true, -1},
        {kSigned, "-2147483649", false, 0},   {kSigned, "99999999999999999999", false, 0},
        {kSigned, "4.5", true, 4},            {kSigned, "x1", false, 0},
    };
    for (const Case& c : cases) {
        CImageBuilder builder(context);
        CRangeSet range = column("", {c.text});
        // The bit for long items is added to each mode here, so the table holds only the format.
        const int16_t result = builder.ReadBlock32(range, 1, 1, static_cast<int16_t>(c.mode | kModeLongItems), 10);
        ASSERT_EQ(result, c.accepted ? kDecodeOk : kDecodeDataError) << c.mode << " " << c.text;
        if (c.accepted) EXPECT_EQ(builder.longs().at(0), c.value) << c.mode << " " << c.text;
    }
}

// The names are always 32 bytes long, whichever way they get there: cut, cut earlier to keep a
// character whole, or filled with blanks.
TEST_F(BlockDecodingTest, BlockNamesAreCutAtThirtyTwoBytesOnACharacterAndPadded) {
    CImageBuilder builder(context);
    // 40 characters: the first 32 bytes are kept.
    CRangeSet plain = column("abcdefghijklmnopqrstuvwxyz0123456789ABCD", {"1"});
    ASSERT_EQ(builder.ReadBlock16(plain, 1, 1, 0, 10), kDecodeOk);
    EXPECT_EQ(std::string(builder.blockName().text), "abcdefghijklmnopqrstuvwxyz012345");
    // Eleven three-byte characters: ten fit in 32 bytes, the eleventh is not split.
    CRangeSet wide = column("あいうえおかきくけこさ", {"1"});
    ASSERT_EQ(builder.ReadBlock16(wide, 1, 1, 0, 10), kDecodeOk);
    // Ten characters of three bytes take 30 bytes, and two blanks fill the rest.
    EXPECT_EQ(std::string(builder.blockName().text), "あいうえおかきくけこ  ");
    // A short name is padded with blanks; an empty 32-bit name reads as "0".
    CRangeSet shortName = column("ab", {"1"});
    ASSERT_EQ(builder.ReadBlock16(shortName, 1, 1, 0, 10), kDecodeOk);
    EXPECT_EQ(std::string(builder.blockName().text), "ab" + std::string(30, ' '));
    CRangeSet empty = column("", {"1"});
    ASSERT_EQ(builder.ReadBlock32(empty, 1, 1, kModeLongItems, 10), kDecodeOk);
    EXPECT_EQ(std::string(builder.blockName().text), "0" + std::string(31, ' '));
    // The same range and builder as just before, so this also shows that the name is written anew
    // and the "0" of the 32-bit read does not remain.
    ASSERT_EQ(builder.ReadBlock16(empty, 1, 1, 0, 10), kDecodeOk);
    EXPECT_EQ(std::string(builder.blockName().text), std::string(32, ' '));
}

// Both checks take their text by reference, and IsHexText changes it in place. This is why the
// loops copy each text into a variable of their own. An empty text fails both checks, although an
// empty hexadecimal cell decodes to 0.
TEST_F(BlockDecodingTest, TextChecksUpperCaseTheirText) {
    std::string hex = "7fFf";
    EXPECT_TRUE(IsHexText(hex));
    EXPECT_EQ(hex, "7FFF");
    for (std::string text : {"", "G1", "-1", " 1"}) EXPECT_FALSE(IsHexText(text)) << text;
    std::string digits = "0099";
    EXPECT_TRUE(IsDigitText(digits));
    for (std::string text : {"", "9A", "+1"}) EXPECT_FALSE(IsDigitText(text)) << text;
}

// A 16-bit file has one item per word. A 32-bit file has half as many items as words unless the
// device code says one item per word; the bit for swapped halves does not change the count.
TEST(ItemCountTest, ThirtyTwoBitFilesHalveTheirWordsToEvenUnlessOneItemPerWord) {
    struct Case {
        int16_t mode;
        int16_t deviceCode;
        int16_t words;
        int32_t items;
    };
    const Case cases[] = {
        {0, 0, 7, 7},
        {kModeLongItems, 0, 8, 4},
        {kModeLongItems, 0, 5, 2},   // 2.5 to even
        {kModeLongItems, 0, 7, 4},   // 3.5 to even
        {kModeLongItems, kDeviceCodeItemPerWord, 7, 7},
        {kModeLongItems, kDeviceCodeSwappedHalves, 6, 3},
    };
    for (const Case& c : cases) {
        // The header starts zeroed, so only the three fields set here can influence the count.
        FILEHDR file{};
        file.mode = c.mode;
        file.Device_code = c.deviceCode;
        file.Device_counts = c.words;
        EXPECT_EQ(itemCount(file), c.items) << c.mode << " " << c.deviceCode << " " << c.words;
    }
}

// The first argument is the last used row, not a count: 20010 with names in row 10 leaves 20000
// items. Thirteen blocks in parts of two make six full parts and a seventh with one block.
TEST(SheetPartsTest, LargeSheetsAreReadInPartsOfWholeBlocks) {
    // 20000 items from row 10, 13 blocks: 260000 cells, two blocks a part, seven parts.
    EXPECT_EQ(sheetParts(20010, 10, 13).width, 2);
    EXPECT_EQ(sheetParts(20010, 10, 13).parts, 7);
    // At most 128000 cells: one part of all blocks.
    EXPECT_EQ(sheetParts(10010, 10, 12).width, 12);
    EXPECT_EQ(sheetParts(10010, 10, 12).parts, 1);
    // Very tall sheets still read one block a part.
    EXPECT_EQ(sheetParts(200010, 10, 1).width, 1);
    EXPECT_EQ(sheetParts(200010, 10, 1).parts, 1);
    // No blocks means no parts, so a loop over the parts does not run at all.
    EXPECT_EQ(sheetParts(20010, 10, 0).parts, 0);
}

}  // namespace
}  // namespace actions::filing_download
