// The string-table formatter: every conversion, flags and widths, Windows length modifiers,
// missing and mismatched arguments, and precisions that never split a UTF-8 character.
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using platform::formatText;
using platform::TextArg;

namespace {

// Runs the formatter over a table of cases, each with a format, its arguments and the exact text
// expected, and then over two sets of inputs that suit a table badly. One parameterised test walks
// the table and takes its test names from the rows. The separate tests check oversized widths and
// precisions by length alone, and try each precision from zero to past the end on a text that
// mixes ASCII and Japanese.
struct FormatCase {
    // Becomes part of a test name, so it must be unique in the table and hold only letters, digits
    // and underscores, as GoogleTest demands.
    const char* name;
    std::string format;
    // Taken in order, with a star using one up before the value: {4, 7} for "%*d" is width 4 and
    // value 7.
    std::vector<TextArg> args;
    std::string expected;
};

// Japanese text: each of these characters is 3 bytes in UTF-8.
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// The table is built on the first call and kept, so the returned reference stays valid. Its rows
// use kJapanese, which is defined above and is therefore initialised before any later initialiser
// in this file could call this.
const std::vector<FormatCase>& cases() {
    // Rows with a narrow length keep the low bits of the value: 70000 - 65536 = 4464 for 16 bits,
    // 200 - 256 = -56 for 8 bits, and 4294967297 is 2^32 + 1, which leaves 1 for 32 bits. Widths
    // and precisions of text count bytes: the 9 bytes of kJapanese get one space at width 10, and
    // a precision of 5 falls back to 3, the end of the first character.
    static const std::vector<FormatCase> table = {
        // Every conversion.
        {"Decimal", "%d", {42}, "42"},
        {"DecimalNegative", "%i", {-7}, "-7"},
        {"Unsigned", "%u", {4000000000u}, "4000000000"},
        {"HexLower", "%x", {255}, "ff"},
        {"HexUpper", "%X", {0xBEEFu}, "BEEF"},
        {"Octal", "%o", {8}, "10"},
        {"CharFromNumber", "%c", {'A'}, "A"},
        {"CharFromCodePoint", "%c", {0x65E5}, "\xE6\x97\xA5"},
        {"CharFromText", "%c", {kJapanese}, "\xE6\x97\xA5"},
        {"Text", "%s", {"abc"}, "abc"},
        {"Fixed", "%f", {1.5}, "1.500000"},
        {"FixedUpper", "%F", {2.0}, "2.000000"},
        {"Exponent", "%e", {12345.678}, "1.234568e+04"},
        {"ExponentUpper", "%E", {0.5}, "5.000000E-01"},
        {"General", "%g", {0.0001}, "0.0001"},
        {"GeneralUpper", "%G", {1e20}, "1E+20"},
        {"Percent", "100%%", {}, "100%"},
        // Flags, width, precision.
        {"WidthRight", "[%5d]", {42}, "[   42]"},
        {"WidthLeft", "[%-5d]", {42}, "[42   ]"},
        {"ZeroPad", "[%05d]", {-42}, "[-0042]"},
        {"Plus", "%+d", {5}, "+5"},
        {"Space", "% d", {5}, " 5"},
        {"AlternateHex", "%#x", {255}, "0xff"},
        {"AlternateOctal", "%#o", {8}, "010"},
        {"IntegerPrecision", "%.4d", {7}, "0007"},
        {"FixedPrecision", "%.2f", {3.14159}, "3.14"},
        {"WidthAndPrecision", "[%8.3f]", {-1.0}, "[  -1.000]"},
        {"TextWidth", "[%6s]", {"ab"}, "[    ab]"},
        {"TextLeft", "[%-6s]", {"ab"}, "[ab    ]"},
        {"TextPrecision", "%.2s", {"abcdef"}, "ab"},
        {"CharWidth", "[%3c]", {'x'}, "[  x]"},
        {"StarWidth", "[%*d]", {4, 7}, "[   7]"},
        {"NegativeStarWidthAlignsLeft", "[%*d]", {-4, 7}, "[7   ]"},
        {"StarPrecision", "%.*s", {3, "abcdef"}, "abc"},
        {"PlusIgnoredForUnsigned", "%+u", {5u}, "5"},
        // Windows widths: int and long are 32 bits; h 16, hh 8, ll and I64 64.
        {"LongIs32Bits", "%ld", {int64_t{0x1FFFFFFFF}}, "-1"},
        {"LongUnsignedIs32Bits", "%lu", {uint64_t{0x100000005}}, "5"},
        {"PlainIntIs32Bits", "%d", {int64_t{4294967297}}, "1"},
        {"Short", "%hd", {70000}, "4464"},
        {"ShortUnsigned", "%hu", {-1}, "65535"},
        {"Char8", "%hhd", {200}, "-56"},
        {"LongLong", "%lld", {int64_t{-5000000000}}, "-5000000000"},
        {"I64", "%I64u", {uint64_t{18446744073709551615u}}, "18446744073709551615"},
        {"I64Hex", "%I64X", {int64_t{0x123456789A}}, "123456789A"},
        {"NegativeAsHex", "%x", {-1}, "ffffffff"},
        // Missing arguments: numbers as 0, texts empty, never a read past the list.
        {"MissingNumber", "a%db", {}, "a0b"},
        {"MissingText", "a%sb", {}, "ab"},
        {"MissingDouble", "%.1f", {}, "0.0"},
        {"MissingChar", "[%c]", {}, "[]"},
        {"MissingSecond", "%d-%d", {1}, "1-0"},
        {"MissingStar", "[%*d]", {}, "[0]"},
        {"ExtraArgumentsIgnored", "%d", {1, 2, 3}, "1"},
        // Mismatched types are converted, never reinterpreted.
        {"TextForDecimal", "%d", {"123abc"}, "123"},
        {"TextNotNumberForDecimal", "%d", {"abc"}, "0"},
        {"DoubleForDecimal", "%d", {3.99}, "3"},
        {"HugeDoubleForDecimal", "%lld", {1e300}, "9223372036854775807"},
        {"NumberForText", "%s", {42}, "42"},
        {"DoubleForText", "%s", {2.5}, "2.5"},
        {"IntegerForFixed", "%.1f", {7}, "7.0"},
        {"TextForFixed", "%.2f", {"1.25"}, "1.25"},
        {"NullText", "%s", {static_cast<const char*>(nullptr)}, "(null)"},
        // Not conversions: written as they stand, no argument taken.
        {"UnknownConversion", "%q%d", {5}, "%q5"},
        {"WriteCountRefused", "%n%d", {5}, "%n5"},
        {"PointerRefused", "%p", {5}, "%p"},
        {"TrailingPercent", "abc%", {}, "abc%"},
        {"TrailingFlags", "abc%-5", {}, "abc%-5"},
        // Japanese text: a precision or a cut never splits a character.
        {"JapanesePlain", "%s", {kJapanese}, kJapanese},
        {"JapanesePrecisionWhole", "%.6s", {kJapanese}, kJapanese.substr(0, 6)},
        {"JapanesePrecisionMidCharacter", "%.5s", {kJapanese}, kJapanese.substr(0, 3)},
        {"JapanesePrecisionBelowOne", "%.2s", {kJapanese}, ""},
        {"JapaneseWidthCountsBytes", "[%10s]", {kJapanese}, "[ " + kJapanese + "]"},
        {"JapaneseInFormat", kJapanese + "%d", {1}, kJapanese + "1"},
    };
    return table;
}

// Holds no state; it exists to hand a FormatCase to each run of the test below.
class FormatTextTest : public ::testing::TestWithParam<FormatCase> {};

// Compares the whole output, so stray padding or a lost literal character fails as well. The
// format is added to the message because the expected text alone may not tell which conversion
// went wrong.
TEST_P(FormatTextTest, FormatsAsWindowsWouldWithoutReadingBeyondTheArguments) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatText(c.format, c.args), c.expected) << "format: " << c.format;
}

// The lambda names each test after its row instead of its index, so a failure points to the row
// and adding rows does not rename the others.
INSTANTIATE_TEST_SUITE_P(Table, FormatTextTest, ::testing::ValuesIn(cases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(FormatTextLimits, HugeWidthsAndPrecisionsAreCapped) {
    // One digit padded with spaces up to the cap, so the length is the cap itself and not one
    // more.
    EXPECT_EQ(formatText("%999999999d", {1}).size(), static_cast<size_t>(platform::kMaxFormatWidth));
    // A width that arrives as an argument must meet the same cap as one written in the format.
    EXPECT_EQ(formatText("%*s", {2000000000, "x"}).size(), static_cast<size_t>(platform::kMaxFormatWidth));
    // The cap applies to the decimals; the 2 stands for the "1" and the point before them.
    EXPECT_EQ(formatText("%.99999999f", {1.0}).size(), 2u + platform::kMaxFormatWidth);
}

TEST(FormatTextLimits, EveryPrecisionOfJapaneseTextEndsOnACharacterBoundary) {
    // 11 bytes: one for "A", three characters of 3 bytes each, and one for "b". The loop runs to
    // 12, one past the end, where the whole text must come out.
    const std::string text = "A" + kJapanese + "b";
    for (int precision = 0; precision <= static_cast<int>(text.size()) + 1; ++precision) {
        std::string out = formatText("%.*s", {precision, text});
        ASSERT_LE(out.size(), static_cast<size_t>(precision));
        EXPECT_EQ(out, text.substr(0, out.size()));
        // Whole characters only: the prefix is 0, 1, 4, 7, 10 or 11 bytes long.
        EXPECT_TRUE(out.size() == 0 || out.size() == 1 || (out.size() - 1) % 3 == 0 || out.size() == text.size())
            << "precision " << precision << " gave " << out.size() << " bytes";
        // The longest such prefix: one more character would not fit.
        if (out.size() < text.size()) {
            // Steps to the next character boundary: 0 to 1, 1 to 4, 4 to 7, 7 to 10, 10 to 11.
            // With precision 6 the output is 4 bytes and the next boundary, 7, does not fit; an
            // output of only 1 byte would give 4 here and fail.
            size_t next = out.size() == 0 ? 1 : (out.size() == 10 ? 11 : out.size() + 3);
            EXPECT_GT(next, static_cast<size_t>(precision));
        }
    }
}

}  // namespace
