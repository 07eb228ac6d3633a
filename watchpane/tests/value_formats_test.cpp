// Kinds and radio buttons, cell widths and the cell formats.
#include "watchpane/value_formats.h"

#include <gtest/gtest.h>

#include <limits>

using namespace watchpane;

namespace {

// Kinds 1 to 12 must survive the trip to the radio buttons and back. The format row is shown for 2
// to 9, the kinds where the format changes the result.
TEST(ValueFormatsTest, KindsRoundTripThroughTheTwoRadioGroups) {
    for (platform::WORD kind = 1; kind <= 12; ++kind) {
        const RadioChoice choice = KindToRadios(kind);
        EXPECT_NE(choice.size, kSizeNone) << kind;
        EXPECT_EQ(RadiosToKind(choice), kind) << kind;
        EXPECT_EQ(FormatRowShown(choice), kind >= 2 && kind <= 9) << kind;
    }
    // Kinds without a format row still report a definite format, signed.
    EXPECT_EQ(KindToRadios(1).format, kFormatSigned);
    EXPECT_EQ(KindToRadios(11).format, kFormatSigned);
    EXPECT_EQ(KindToRadios(13).size, kSizeNone);
    EXPECT_EQ(RadiosToKind({kSizeNone, kFormatHex}), 0) << "no size button: no kind";
    EXPECT_EQ(RadiosToKind({kSize32, kFormatBcd}), 9);
}

TEST(ValueFormatsTest, CellWidthsPerKind) {
    // Indexed by kind, with 0 for no kind. The two reals, 10 and 11, take the sum of the digit
    // arguments, 7 + 6 = 13, and kind 12 takes the last argument.
    const int widths[13] = {0, 3, 6, 5, 4, 4, 11, 10, 8, 8, 13, 13, 2};
    for (platform::WORD kind = 0; kind <= 12; ++kind)
        EXPECT_EQ(CellWidth(kind, 7, 6, 2), widths[kind]) << kind;
    EXPECT_EQ(CellWidth(12, 7, 6, 4), 4);
    EXPECT_EQ(CellWidth(10, 1, 1, 0), 3) << "at least 3";
}

TEST(ValueFormatsTest, WordsAndDoubleWordsInEachFormat) {
    struct Case {
        platform::WORD kind;
        uint32_t value;
        const char* text;
    };
    // Signed kinds print a plus for positive values and pad to the cell width: 7 becomes four
    // spaces and +7, six characters. +2147483647 fills its 11 exactly. Kinds 5 and 9 are given the
    // decoded number, 1234 and not 0x1234.
    const Case cases[] = {
        {3, 0xFFFF, "65535"},        {2, 0xFFFF, "    -1"},     {4, 0xFFFF, "FFFF"},
        {5, 1234, "1234"},           {2, 7, "    +7"},         {4, 0x1A, "001A"},
        {7, 0xFFFFFFFF, "4294967295"}, {6, 0xFFFFFFFF, "         -1"}, {8, 0xABC, "00000ABC"},
        {9, 12345678, "12345678"},   {6, 0x7FFFFFFF, "+2147483647"},
    };
    for (const Case& c : cases) {
        // Kinds up to 5 are 16-bit, so the value is narrowed to a word before formatting.
        const std::string text = c.kind <= 5 ? FormatWord(c.kind, static_cast<uint16_t>(c.value))
                                             : FormatDoubleWord(c.kind, c.value);
        EXPECT_EQ(text, c.text) << "kind " << c.kind << " value " << c.value;
    }
}

TEST(ValueFormatsTest, RealsAreRightAlignedOrShownAsOverflow) {
    // The width is the sum of the two digit arguments, and one place of the second goes to the
    // decimal point: 7 and 6 give 13 characters with five decimals.
    EXPECT_EQ(FormatReal(1.5, 7, 6), "      1.50000");
    EXPECT_EQ(FormatReal(-2.25, 3, 3), " -2.25");
    // Wider than the cell: "?" and the leading digits, cell-wide.
    EXPECT_EQ(FormatReal(123456789012345.0, 7, 6), "?123456789012");
    const std::string huge = FormatReal(std::numeric_limits<double>::max(), 7, 6);
    EXPECT_EQ(huge.size(), 13u);
    EXPECT_EQ(huge.substr(0, 4), "?179");
    // Seven digits, the point and five decimals make exactly 13, the longest text that is still
    // shown without the question mark.
    EXPECT_EQ(FormatReal(1e6, 7, 6).size(), 13u) << "seven integer places still fit";
    EXPECT_EQ(FormatReal(1e6, 7, 6), "1000000.00000");
    EXPECT_EQ(NotReadText(6), "   ***");
}

}  // namespace
