// Node, symbol and device names: classes, readers, the check and the maker of legal names.
#include "tolapi/name_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

const std::string kJapanese = "\xE6\x97\xA5";  // one 3-byte character

// The result is a class, not a length: 0 for a byte that does not belong in a name, 1 for a single
// byte that does, 2 for a whole multi-byte character, even one of three bytes. Broken sequences
// such as "\x80" count as 1. The two functions differ at '/' and '+', which device names allow.
TEST(NameCharTest, ClassifiesBytes) {
    struct Case { std::string text; int name; int device; };
    const Case cases[] = {
        {"a", 1, 1}, {"Z", 1, 1}, {"5", 1, 1}, {"_", 1, 1}, {"~", 1, 1}, {".", 1, 1}, {"#", 1, 1},
        {"(", 1, 1}, {")", 1, 1}, {"/", 0, 1}, {"+", 0, 1}, {"-", 0, 0}, {" ", 0, 0}, {"!", 0, 0},
        {"\t", 0, 0}, {"", 0, 0}, {kJapanese, 2, 2}, {"\x80", 1, 1}, {"\xE6\x97", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolapi::wd_GetChar(c.text.c_str()), c.name) << c.text;
        EXPECT_EQ(tolapi::wd_GetDevChar(c.text.c_str()), c.device) << c.text;
    }
}

struct GetNameCase {
    std::string text;
    std::string name;       // what wd_GetName copies
    // A byte offset from the start of the text, as is skipAt.
    size_t restAt;          // where it stops
    std::string devName;    // what wd_GetDevName copies
    size_t skipAt;          // wd_SkipName
};

// Found by the test library through its name; failure messages then show the text instead of the
// raw bytes of the struct.
void PrintTo(const GetNameCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class GetNameTest : public ::testing::TestWithParam<GetNameCase> {};

// Runs both readers and the skipper on the same text. The end pointer of wd_GetDevName is not
// compared.
TEST_P(GetNameTest, CopiesWhatFitsAndStopsAtTheFirstOtherCharacter) {
    const GetNameCase& c = GetParam();
    char out[tolapi::kNameBufferSize];
    const char* rest = tolapi::wd_GetName(out, sizeof out, c.text.c_str());
    EXPECT_EQ(std::string(out), c.name);
    EXPECT_EQ(static_cast<size_t>(rest - c.text.c_str()), c.restAt);
    tolapi::wd_GetDevName(out, sizeof out, c.text.c_str());
    EXPECT_EQ(std::string(out), c.devName);
    EXPECT_EQ(static_cast<size_t>(tolapi::wd_SkipName(c.text.c_str()) - c.text.c_str()), c.skipAt);
}

// A leading digit stops wd_GetName at once but not the other two, so "1abc" gives an empty name,
// the device name "1abc" and a skip of 4. In the third case '/' ends the name after "D", while the
// device name runs on to the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetNameTest,
    ::testing::Values(
        GetNameCase{"Node_1!D100", "Node_1", 6, "Node_1", 6},
        GetNameCase{"1abc", "", 0, "1abc", 4},
        GetNameCase{"D/100+2 x", "D", 1, "D/100+2", 1},
        GetNameCase{"ab" + kJapanese + "c-d", "ab" + kJapanese + "c", 6, "ab" + kJapanese + "c", 6},
        // 40 letters: 31 are copied and the copy stops there; skipping has no limit.
        GetNameCase{std::string(40, 'a'), std::string(31, 'a'), 31, std::string(31, 'a'), 40},
        // 30 letters and a 3-byte character: it does not fit whole and is left out.
        GetNameCase{std::string(30, 'a') + kJapanese, std::string(30, 'a'), 30, std::string(30, 'a'), 33},
        GetNameCase{"", "", 0, "", 0}));

// The size includes the terminator. Size 5 leaves room for four letters, and the returned pointer
// stands at the fifth. Size 1 holds the terminator alone, and with size 0 nothing is written, not
// even a terminator.
TEST(GetNameTest, NeverWritesPastTheCallersBuffer) {
    char out[8];
    std::memset(out, 'X', sizeof out);
    const char* text = "abcdefghijkl";
    const char* rest = tolapi::wd_GetName(out, 5, text);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(rest, text + 4);
    EXPECT_EQ(out[5], 'X');
    tolapi::wd_GetDevName(out, 1, text);
    EXPECT_STREQ(out, "");
    out[0] = 'X';
    tolapi::wd_GetName(out, 0, text);
    EXPECT_EQ(out[0], 'X');
}

TEST(SkipDevNameTest, SkipsDeviceCharactersIncludingSlashAndPlus) {
    const char* text = "D/10+" "\xE6\x97\xA5" " rest";
    // Five bytes of "D/10+" and three of the character make 8; the space ends the run.
    EXPECT_EQ(tolapi::wd_SkipDevName(text), text + 8);
    EXPECT_EQ(tolapi::wd_SkipName(text), text + 1);
    // When the first character does not belong, the same pointer comes back, so a caller can
    // compare the two to see that there was no name.
    const char* dash = "-x";
    EXPECT_EQ(tolapi::wd_SkipName(dash), dash);
    EXPECT_EQ(tolapi::wd_SkipDevName(dash), dash);
}

// The limit is 31 bytes, not characters: 29 letters and one 3-byte character make 32 and are
// refused. Empty text and null have a code of their own, 9365, and the other refusals share 9364.
TEST(NameCheckTest, AcceptsLegalNamesOnly) {
    struct Case { std::string text; tolapi::SystemErrorCode code; };
    const Case cases[] = {
        {"Line_1", 0},
        {"_9", 0},
        {kJapanese + "A", 0},
        {std::string(31, 'n'), 0},
        {std::string(32, 'n'), 9364},
        {std::string(29, 'n') + kJapanese, 9364},  // 32 bytes with the character
        {"1Line", 9364},
        {"Line-1", 9364},
        {"Line 1", 9364},
        {"a/b", 9364},
        {"", 9365},
    };
    for (const Case& c : cases) EXPECT_EQ(tolapi::wd_NameCheck(c.text.c_str()), c.code) << c.text;
    EXPECT_EQ(tolapi::wd_NameCheck(nullptr), 9365u);
}

// A leading digit gets '_' in front and an illegal character is replaced by '_', so "1a b" becomes
// "_1a_b". The added '_' counts towards the 31 bytes: "_9" leaves room for 29 more. Once a
// character does not fit, copying ends for good, and the 'b' after it is dropped although it would
// fit.
TEST(GetNameAndChangeTest, BuildsALegalNameFromATabField) {
    struct Case { std::string line; std::string name; size_t endAt; };
    const Case cases[] = {
        {"1a b\tnext", "_1a_b", 4},
        {"name\t", "name", 4},
        {"x-y", "x_y", 3},
        {kJapanese + "!\tz", kJapanese + "_", 4},
        {std::string(40, 'a') + "\tz", std::string(31, 'a'), 40},
        {"9" + std::string(40, 'b'), "_9" + std::string(29, 'b'), 41},
        {std::string(29, 'a') + kJapanese + "b\t", std::string(29, 'a'), 33},  // the character does not fit
        {"\tz", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        char out[tolapi::kNameBufferSize];
        // The returned pointer stands at the tab or at the end of the text, even when the name was
        // cut earlier: 40 letters give a name of 31 but an end at 40. A caller can therefore go on
        // to the next field.
        const char* end = tolapi::wd_GetNameAndChange(out, sizeof out, c.line.c_str());
        EXPECT_EQ(std::string(out), c.name) << c.line;
        EXPECT_EQ(static_cast<size_t>(end - c.line.c_str()), c.endAt) << c.line;
    }
}

}  // namespace
