// UTF-8 helpers: case rules touch ASCII only, and cutting never splits a character.
#include "tolapi/mbcs.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace {

using tolapi::MbsCharLength;
using tolapi::MbsCopyN;
using tolapi::MbsICmp;
using tolapi::MbsUpper;

// The empty string and null give 0. A broken sequence gives 1, so a loop that steps by this length
// still moves forward: "\xE6\x97" announces three bytes but ends after two, and the answer is 1,
// not 3.
TEST(MbsCharLengthTest, CountsWholeCharactersAndTreatsBrokenSequencesAsSingleBytes) {
    struct Case { const char* text; int length; };
    // "\x80" "a" is split into two literals because a hex escape takes in all hex digits that
    // follow, and 'a' is one.
    const Case cases[] = {
        {"", 0}, {"a", 1}, {"\xC3\xA9", 2}, {"\xE6\x97\xA5", 3}, {"\xF0\x9F\x98\x80", 4},
        {"\xE6\x97", 1},          // cut before its last byte
        {"\x80" "a", 1},          // stray continuation byte
        {"\xC0\xAF", 1},          // overlong form
        {"\xED\xA0\x80", 1},      // surrogate
        {"\xF5\x80\x80\x80", 1},  // beyond U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(MbsCharLength(c.text), c.length) << c.text;
    EXPECT_EQ(MbsCharLength(nullptr), 0);
}

TEST(MbsUpperTest, ChangesOnlyAsciiLetters) {
    // An array, not a pointer to a literal, because MbsUpper changes the text in place.
    char text[] = "abc\xE6\x97\xA5z9_\xC3\xA9x";
    MbsUpper(text);
    EXPECT_STREQ(text, "ABC\xE6\x97\xA5Z9_\xC3\xA9X");
}

// Only the sign of the result is checked for unequal texts. A text that is a prefix of the other
// sorts first once case is folded, so "abcd" comes after "ABC".
TEST(MbsICmpTest, IgnoresAsciiCaseAndOrdersByBytes) {
    EXPECT_EQ(MbsICmp("Node1", "NODE1"), 0);
    EXPECT_EQ(MbsICmp("\xE6\x97\xA5x", "\xE6\x97\xA5X"), 0);
    EXPECT_LT(MbsICmp("abc", "ABD"), 0);
    EXPECT_GT(MbsICmp("abcd", "ABC"), 0);
    EXPECT_LT(MbsICmp("z", "\xC3\xA9"), 0);  // bytes above 127 sort after ASCII
    EXPECT_NE(MbsICmp("\xC3\xA9", "\xC3\x89"), 0);  // é and É are different: only ASCII folds
    EXPECT_EQ(MbsICmp(nullptr, ""), 0);
}

// The limit n counts bytes without the terminator. With n = 4, "ab" uses two bytes and the next
// character needs three, so 2 is returned and two bytes of the limit stay unused.
TEST(MbsCopyNTest, CopiesWholeCharactersWithinTheLimit) {
    struct Case { const char* source; int n; std::string expected; };
    const Case cases[] = {
        {"ab\xE6\x97\xA5", 3, "ab"},            // the third byte starts a character: dropped whole
        {"ab\xE6\x97\xA5", 4, "ab"},
        {"ab\xE6\x97\xA5", 5, "ab\xE6\x97\xA5"},
        {"abcdef", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"abc", -5, ""},
        {"\xE6\x97\xA5", 2, ""},
    };
    for (const Case& c : cases) {
        char destination[16];
        // The fill makes stray writes visible, and it also makes the string comparison depend on
        // MbsCopyN writing the terminator itself.
        std::memset(destination, 'X', sizeof destination);
        int copied = MbsCopyN(destination, c.source, c.n);
        EXPECT_EQ(std::string(destination), c.expected) << c.source << " " << c.n;
        EXPECT_EQ(copied, static_cast<int>(c.expected.size()));
        // A negative n still has to give an empty string, but n + 1 would then be a negative
        // index: -5 would start the loop at -4.
        if (c.n >= 0) {
            // Nothing is written past the n + 1 bytes the destination holds.
            for (int i = c.n + 1; i < 16; ++i) EXPECT_EQ(destination[i], 'X');
        }
    }
}

}  // namespace

// The last character comes back as its bytes packed into one number, first byte highest: E6 97 A5
// becomes 0xE697A5. Empty text and null give 0, which is no separator.
TEST(PathSeparatorTest, LastCharacterIsReadWholeSoOnlyARealSeparatorCounts) {
    struct Case { const char* text; uint32_t last; bool separatorLast; };
    const Case cases[] = {
        {"", 0, false},
        {"a", 'a', false},
        {"/opt/app/", '/', true},
        {"C:\\App\\", '\\', true},
        {"/opt/\xE6\x97\xA5", 0xE697A5, false},  // a character after the separator
        {"\xC3\xA9", 0xC3A9, false},
        {"x\xE6\x97", 0x97, false},  // a cut character counts byte by byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolapi::MbsLastChar(c.text), c.last) << c.text;
        EXPECT_EQ(tolapi::IsPathSeparatorLast(c.text), c.separatorLast) << c.text;
    }
    EXPECT_EQ(tolapi::MbsLastChar(nullptr), 0u);
    EXPECT_FALSE(tolapi::IsPathSeparatorLast(nullptr));
}

// Either slash counts as a separator, so "C:\\App\\" gets no '/' added. Removing takes one away
// and leaves "/opt/app/" from "/opt/app//". Empty text gains a "/" but has nothing to remove.
TEST(PathSeparatorTest, AddAndRemoveChangeOnlyOneFinalSeparator) {
    struct Case { std::string text; std::string added; std::string removed; };
    const Case cases[] = {
        {"", "/", ""},
        {"/opt/app", "/opt/app/", "/opt/app"},
        {"/opt/app/", "/opt/app/", "/opt/app"},
        {"/opt/app//", "/opt/app//", "/opt/app/"},
        {"C:\\App\\", "C:\\App\\", "C:\\App"},
        {"/opt/\xE6\x97\xA5", "/opt/\xE6\x97\xA5/", "/opt/\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        // Both helpers change their argument in place, so each one works on its own copy.
        std::string added = c.text, removed = c.text;
        tolapi::AddPathSeparator(added);
        tolapi::RemovePathSeparator(removed);
        EXPECT_EQ(added, c.added) << c.text;
        EXPECT_EQ(removed, c.removed) << c.text;
    }
}
