// UTF-8 helpers on Japanese text at every cut point, on broken sequences, and the ASCII-only case
// helpers that the MBCS helpers stand on.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "Aあ1漢🙂b": characters of 1, 3, 1, 3, 4 and 1 bytes.
const std::string kMixed = "A\xE3\x81\x82" "1\xE6\xBC\xA2\xF0\x9F\x99\x82" "b";
// Byte offsets where a character of kMixed starts, plus its end: the running sums of the lengths
// 1, 3, 1, 3, 4 and 1. They must stay in ascending order, and change whenever kMixed does.
const std::vector<size_t> kBoundaries = {0, 1, 4, 5, 8, 12, 13};

// The last match wins, which is the largest boundary only because the list ascends. A limit of 7
// falls inside the character at 5 to 8 and gives 5; a limit of 15 gives 13, the whole text.
size_t boundaryAtOrBelow(size_t limit) {
    size_t best = 0;
    for (size_t b : kBoundaries) {
        if (b <= limit) best = b;
    }
    return best;
}

TEST(Utf8Cut, EveryLimitCutsAtTheLastWholeCharacter) {
    // Runs two past the end, so limits 14 and 15 check that a generous limit returns the whole
    // text.
    for (size_t limit = 0; limit <= kMixed.size() + 2; ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        size_t expected = boundaryAtOrBelow(limit);
        EXPECT_EQ(platform::utf8CutLength(kMixed, limit), expected);
        EXPECT_EQ(platform::utf8Truncate(kMixed, limit), kMixed.substr(0, expected));
    }
}

TEST(Utf8Cut, CopyToFieldTerminatesZeroFillsAndNeverSplits) {
    // Starts at 1 because fieldSize - 1 below would wrap around for 0; the next test takes that
    // size.
    for (size_t fieldSize = 1; fieldSize <= kMixed.size() + 3; ++fieldSize) {
        SCOPED_TRACE("field " + std::to_string(fieldSize));
        std::vector<char> field(fieldSize + 1, '#');  // one guard byte after the field
        size_t copied = platform::utf8CopyToField(field.data(), fieldSize, kMixed);
        // One byte is kept for the terminator. A field of 8 leaves 7 for text, so 5 bytes are
        // copied and bytes 5 to 7 must be zero.
        EXPECT_EQ(copied, boundaryAtOrBelow(fieldSize - 1));
        EXPECT_EQ(std::string(field.data(), copied), kMixed.substr(0, copied));
        for (size_t i = copied; i < fieldSize; ++i) EXPECT_EQ(field[i], '\0') << "byte " << i;
        EXPECT_EQ(field[fieldSize], '#') << "wrote past the field";
    }
}

TEST(Utf8Cut, CopyToFieldOfSizeZeroWritesNothing) {
    char guard = '#';
    EXPECT_EQ(platform::utf8CopyToField(&guard, 0, kMixed), 0u);
    EXPECT_EQ(guard, '#');
}

TEST(Utf8Cut, FieldOfThreeBytesDropsALeadByteWithItsTrailBytes) {
    // As the MBCS rule: a character that would start within the field but end beyond it is dropped.
    const std::string text = "ab\xE3\x81\x82";
    char field[3 + 1];
    // Three bytes remain for text beside the terminator, but the character would occupy bytes 2 to
    // 4, so only "ab" fits.
    EXPECT_EQ(platform::utf8CopyToField(field, sizeof field, text), 2u);
    EXPECT_STREQ(field, "ab");
}

TEST(Utf8Step, NextAndPrevVisitEveryCharacterBoundary) {
    std::vector<size_t> forward;
    // The loop records where each step begins, never the end, so the end is added afterwards. It
    // finishes only if every step moves forward.
    for (size_t pos = 0; pos < kMixed.size(); pos = platform::utf8Next(kMixed, pos)) forward.push_back(pos);
    forward.push_back(kMixed.size());
    EXPECT_EQ(forward, kBoundaries);

    std::vector<size_t> backward;
    for (size_t pos = kMixed.size(); pos > 0; pos = platform::utf8Prev(kMixed, pos)) backward.push_back(pos);
    backward.push_back(0);
    std::vector<size_t> reversed(kBoundaries.rbegin(), kBoundaries.rend());
    EXPECT_EQ(backward, reversed);
    // At either end a step stays where it is.
    EXPECT_EQ(platform::utf8Next(kMixed, kMixed.size()), kMixed.size());
    EXPECT_EQ(platform::utf8Prev(kMixed, 0), 0u);
}

TEST(Utf8Step, BrokenSequencesCountAsSingleBytesBothWays) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<size_t> boundaries;
    };
    // Each byte of a malformed sequence must be a step of its own. C0 AF is a two-byte spelling of
    // "/" (0x2F), ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the last
    // code point.
    const std::vector<Case> cases = {
        {"StrayContinuation", "a\x80" "b", {0, 1, 2, 3}},
        {"TruncatedAtEnd", "a\xE3\x81", {0, 1, 2, 3}},
        {"LeadWithoutTrail", "\xE3" "ab", {0, 1, 2, 3}},
        {"Overlong", "\xC0\xAF", {0, 1, 2}},
        {"Surrogate", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"AboveRange", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> forward;
        for (size_t pos = 0; pos < c.text.size(); pos = platform::utf8Next(c.text, pos)) forward.push_back(pos);
        forward.push_back(c.text.size());
        EXPECT_EQ(forward, c.boundaries);
        std::vector<size_t> backward;
        for (size_t pos = c.text.size(); pos > 0; pos = platform::utf8Prev(c.text, pos)) backward.push_back(pos);
        backward.push_back(0);
        // Walking back must stop at the same offsets as walking forward, or moving one way and
        // then the other would drift.
        EXPECT_EQ(backward, std::vector<size_t>(c.boundaries.rbegin(), c.boundaries.rend()));
    }
}

TEST(AsciiCase, UpperChangesOnlyAsciiLetters) {
    // The literal is split before "1" because a hex escape takes in every hex digit that follows
    // it.
    const std::string text = "abc\xE3\x81\x82xyz\xEF\xBD\x81" "1_z";  // ａ (full-width a) stays
    const std::string expected = "ABC\xE3\x81\x82XYZ\xEF\xBD\x81" "1_Z";
    EXPECT_EQ(platform::asciiUpper(text), expected);
    // The in-place version needs writable, zero-terminated memory, hence the copy and the added
    // terminator.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    platform::asciiUpperInPlace(buffer.data());
    EXPECT_STREQ(buffer.data(), expected.c_str());
}

TEST(AsciiCase, CompareFoldsAsciiLettersOnly) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const std::string aJ = "\xE3\x81\x82";  // あ
    const std::string iJ = "\xE3\x81\x84";  // い
    // Folding to lower case decides the "a_" case: "_" is 0x5F, below "b" (0x62) but above "B"
    // (0x42), so folding to upper case would reverse it.
    const std::vector<Case> cases = {
        {"Tollan", "TOLLAN", 0},
        {"abc" + aJ, "ABC" + aJ, 0},
        {aJ, iJ, -1},
        {iJ, aJ, 1},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"a_", "aB", -1},       // folded to lower case, so "_" (0x5F) sorts before every letter
        {"Z", aJ, -1},          // multi-byte characters sort after ASCII
        {"\xEF\xBD\x81", "\xEF\xBC\xA1", 1},  // full-width a and A are different characters
    };
    for (const Case& c : cases) {
        int result = platform::asciiICompare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is checked and not its size.
        int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, and equal texts must stay at 0.
        int reverse = platform::asciiICompare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

}  // namespace
