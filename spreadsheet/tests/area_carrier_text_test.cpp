// The text layout of action-area carriers: the shown name, the mark, the packed properties.
#include "spreadsheet/area_carrier.h"

#include <gtest/gtest.h>

namespace {

using spreadsheet::detail::carrierText;
using spreadsheet::detail::parseCarrierText;

TEST(AreaCarrierText, PackedTextRoundTripsWhateverItHolds) {
    const std::string cases[] = {"", "a=1;b=2", "line1\nline2", std::string("\x01\x02 ÄÖ 漢字", 12),
                                 std::string("[") + spreadsheet::kActionAreaProgId + "]nested"};
    for (const std::string& packed : cases) {
        std::string back;
        ASSERT_TRUE(parseCarrierText(carrierText("Area1", packed), back)) << packed;
        EXPECT_EQ(back, packed);
    }
}

TEST(AreaCarrierText, ParagraphEndsAsTheOfficeGivesThemBack) {
    const std::string mark = std::string("[") + spreadsheet::kActionAreaProgId + "]";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string back;
        ASSERT_TRUE(parseCarrierText("Area1" + std::string(end) + mark + "x=1", back)) << end;
        EXPECT_EQ(back, "x=1");
    }
}

TEST(AreaCarrierText, TextsOfOtherShapesAreNoCarriers) {
    const std::string mark = std::string("[") + spreadsheet::kActionAreaProgId + "]";
    std::string back;
    EXPECT_FALSE(parseCarrierText("", back));
    EXPECT_FALSE(parseCarrierText("just a label", back));
    // The mark must start a paragraph after the name: a label quoting it is no carrier.
    EXPECT_FALSE(parseCarrierText(mark + "x=1", back));
    EXPECT_FALSE(parseCarrierText("see " + mark + "x=1", back));
}

}  // namespace
