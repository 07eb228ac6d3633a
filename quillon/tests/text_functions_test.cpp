// Numbered names, device text widths, and the path helpers the editor takes from TolApi.
#include "quillon/text_functions.h"

#include "tolapi/mbcs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextFunctionsTest, NextNumberedNameCountsOnFromTheTrailingDigits) {
    struct Case {
        const char* text;
        const char* next;
    };
    const Case cases[] = {
        {"", "1"},
        {"NODE", "NODE1"},
        {"NODE9", "NODE10"},
        {"A-7", "A-8"},
        {"N1X", "N1X1"},        // digits inside the text stay in the prefix
        {"N099", "N100"},
        {"PLC\xEF\xBC\x91", "PLC\xEF\xBC\x91" "1"},  // a full-width 1 is no digit
        {"\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x89" "3", "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x89" "4"},
        {"X4294967295", "X4294967296"},  // longer runs keep their head in the prefix
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        quillon::NextNumberedName(text);
        EXPECT_EQ(text, c.next) << c.text;
    }
}

TEST(TextFunctionsTest, SplitTrailingNumberReportsWhetherDigitsEndTheText) {
    std::string prefix;
    uint32_t number = 77;
    EXPECT_TRUE(quillon::SplitTrailingNumber("NODE12", prefix, number));
    EXPECT_EQ(prefix, "NODE");
    EXPECT_EQ(number, 12u);
    EXPECT_FALSE(quillon::SplitTrailingNumber("NODE\xEF\xBC\x99", prefix, number));
    EXPECT_EQ(prefix, "NODE\xEF\xBC\x99");
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(quillon::SplitTrailingNumber("7", prefix, number));
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(number, 7u);
}

TEST(TextFunctionsTest, DeviceTextWidthByKindPack) {
    for (uint32_t pack : {255u, 511u, 767u, 1023u, 1279u}) {
        EXPECT_EQ(quillon::DeviceTextWidth(pack, false), 6) << pack;
        EXPECT_EQ(quillon::DeviceTextWidth(pack, true), 12) << pack;
    }
    for (uint32_t pack : {0u, 256u, 1535u}) {
        EXPECT_EQ(quillon::DeviceTextWidth(pack, false), 4) << pack;
        EXPECT_EQ(quillon::DeviceTextWidth(pack, true), 10) << pack;
    }
}

// The editor uses TolApi's helpers for folders; a separator byte inside a multi-byte character
// must never count, and "/" is what gets appended.
TEST(TextFunctionsTest, PathSeparatorHelpersAppendSlashAndRespectMultiByteCharacters) {
    std::string folder = "/opt/\xE8\xA1\xA8";  // ends in a 3-byte character
    EXPECT_EQ(tolapi::MbsLastChar(folder.c_str()), 0xE8A1A8u);
    tolapi::AddPathSeparator(folder);
    EXPECT_EQ(folder, "/opt/\xE8\xA1\xA8/");
    tolapi::AddPathSeparator(folder);
    EXPECT_EQ(folder, "/opt/\xE8\xA1\xA8/");
    std::string windows = "C:\\work\\";
    tolapi::AddPathSeparator(windows);
    EXPECT_EQ(windows, "C:\\work\\");
    tolapi::RemovePathSeparator(windows);
    EXPECT_EQ(windows, "C:\\work");
}

}  // namespace
