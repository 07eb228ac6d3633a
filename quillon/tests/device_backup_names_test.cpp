// The device-name test of the backup and restore dialogs.
#include "quillon/device_backup_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quillon;

// Checks how device names are read one character at a time and as a whole. GetDevNameChar sorts
// the character at the pointer into illegal (0), single byte (1) or multi-byte (2). The other two
// tests cover the limit of 31 bytes, which must not split a character, and the place where
// scanning stops.
TEST(DeviceBackupNamesTest, CharacterClasses) {
    struct Case {
        const char* text;
        int cls;
    };
    const Case cases[] = {
        {"A", 1}, {"z", 1}, {"7", 1}, {"/", 1}, {"_", 1}, {"~", 1}, {".", 1}, {"#", 1}, {"(", 1}, {")", 1},
        {"+", 0}, {"-", 0}, {" ", 0}, {",", 0}, {"", 0},
        {"\xE3\x81\x82", 2},  // lead byte of a three-byte character
        {"\x81", 1},          // a continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(GetDevNameChar(c.text), c.cls) << c.text;
}

TEST(DeviceBackupNamesTest, DevNameCheckTable) {
    // 31 bytes is the longest name accepted; one more letter is reported as an illegal character,
    // not as a length error.
    const std::string letters31(31, 'A');
    const std::string letters32(32, 'A');
    // 29 letters and a three-byte character: the character would end at byte 32.
    const std::string across = std::string(29, 'A') + "\xE3\x81\x82";
    // 28 letters and three bytes make exactly 31, so the whole character still fits.
    const std::string fits = std::string(28, 'A') + "\xE3\x81\x82";
    struct Case {
        std::string text;
        uint32_t result;
    };
    const Case cases[] = {
        {"LS0000", 0}, {"D100", 0}, {"#M1", 0}, {"DEV(2)", 0}, {"100", 0},  // a leading digit is allowed
        {"", kDevNameNotEntered},
        {"D 100", kDevNameIllegalCharacter}, {"D-100", kDevNameIllegalCharacter}, {"D+100", kDevNameIllegalCharacter},
        {"+", kDevNameIllegalCharacter}, {" D100", kDevNameIllegalCharacter},
        {letters31, 0}, {letters32, kDevNameIllegalCharacter},
        {fits, 0}, {across, kDevNameIllegalCharacter},
    };
    for (const Case& c : cases) EXPECT_EQ(DevNameCheck(c.text.c_str()), c.result) << c.text;
}

TEST(DeviceBackupNamesTest, GetDevNameNeverCutsACharacter) {
    const std::string across = std::string(29, 'A') + "\xE3\x81\x82" + "B";
    // Room for 31 bytes and the terminating zero.
    char out[32];
    const char* end = GetDevName(out, across.c_str());
    EXPECT_EQ(std::string(out), std::string(29, 'A'));
    // Compares pointers: the result must point into the caller's text at the first byte not
    // copied.
    EXPECT_EQ(end, across.c_str() + 29);
    end = GetDevName(out, "D100+5");
    EXPECT_STREQ(out, "D100");
    EXPECT_STREQ(end, "+5");
}

}  // namespace
