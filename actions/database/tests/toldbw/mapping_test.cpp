// Data kinds, device values and mapping file names.
#include "actions/database/mapping.h"

#include "tol_easy_double.h"

#include <gtest/gtest.h>

namespace actions::database {
namespace {

using automation::Variant;
using Answer = actions::testing::TolEasyDouble::TypedAnswer;

// Each case scripts one answer for D0 as result code, number and text, then checks the variant's
// type as well as its value. The same raw -1 becomes 65535 for kind 3, "FFFF" for kind 4,
// 4294967295 as a double for kind 7 and "FFFFFFFF" for kind 8. Kind 10 must give 1.1, not the
// longer fraction a float widened to double would show. Kind 12 takes the text up to its first
// zero character and drops trailing blanks, so a leading zero character gives an empty text.
TEST(DeviceDataKinds, EachKindReadsAndHandsOverItsValue) {
    struct Case {
        int16_t kind;
        Answer answer;
        Variant expected;
    };
    const Case cases[] = {
        {1, {0, 1, ""}, Variant(int16_t{1})},
        {2, {0, -2, ""}, Variant(int16_t{-2})},
        {3, {0, -1, ""}, Variant(int32_t{65535})},
        {4, {0, -1, ""}, Variant("FFFF")},
        {4, {0, 10, ""}, Variant("A")},
        {5, {0, 1234, ""}, Variant(int16_t{1234})},
        {6, {0, -70000, ""}, Variant(int32_t{-70000})},
        {7, {0, -1, ""}, Variant(4294967295.0)},
        {8, {0, 255, ""}, Variant("FF")},
        {8, {0, -1, ""}, Variant("FFFFFFFF")},
        {9, {0, 12345678, ""}, Variant(int32_t{12345678})},
        {10, {0, 1.1f, ""}, Variant(1.1)},
        {11, {0, 2.25, ""}, Variant(2.25)},
        {12, {0, 0, "LOT-7   " + std::string("\0", 1) + "junk"}, Variant("LOT-7")},
        {12, {0, 0, std::string(255, ' ') + std::string("\0", 1)}, Variant("")},
        {12, {0, 0, std::string("\0 abc", 5)}, Variant("")},
        {12, {0, 0, "ABC  "}, Variant("ABC")},
    };
    for (const Case& c : cases) {
        // A fresh double per case keeps the call count below at exactly one.
        actions::testing::TolEasyDouble easy;
        easy.typedReads["D0"].push_back(c.answer);
        Variant value;
        EXPECT_EQ(ReadDeviceValue(easy, 1, "node1", "D0", c.kind, value), 0) << c.kind;
        EXPECT_EQ(value, c.expected) << "kind " << c.kind << " got " << ValueText(value);
        ASSERT_EQ(easy.typedReadCalls.size(), 1u);
        EXPECT_EQ(easy.typedReadCalls[0].first, "node1");
    }
}

TEST(DeviceDataKinds, AFailedReadGivesItsCode) {
    actions::testing::TolEasyDouble easy;
    easy.typedReads["D0"].push_back({9408, 0, ""});
    Variant value;
    EXPECT_EQ(ReadDeviceValue(easy, 1, "n", "D0", 2, value), 9408);
}

TEST(DeviceDataKinds, ColumnFiveTakesWholeNumbersFromOneToTwelve) {
    struct Case {
        Variant cell;
        bool ok;
        int16_t kind;
    };
    // Fractions round to the nearest whole number, halves to the even one: 2.5 gives 2 and 3.5
    // gives 4. The range holds for the cell before rounding, so 12.4 and 0.6 are refused although
    // they would round to 12 and 1.
    const Case cases[] = {
        {Variant(1), true, 1},       {Variant(12), true, 12},     {Variant("7"), true, 7},
        {Variant(2.5), true, 2},     {Variant(3.5), true, 4},     {Variant(0), false, 0},
        {Variant(13), false, 0},     {Variant("word"), false, 0}, {Variant(), false, 0},
        {Variant::null(), false, 0}, {Variant(""), false, 0},     {Variant(12.4), false, 0},
        {Variant(0.6), false, 0},    {Variant(1.4), true, 1},
    };
    for (const Case& c : cases) {
        int16_t kind = 0;
        EXPECT_EQ(DataKindOf(c.cell, kind), c.ok) << ValueText(c.cell);
        // A refused cell promises nothing about the kind, so the 0 in those rows is only a filler.
        if (c.ok) EXPECT_EQ(kind, c.kind) << ValueText(c.cell);
    }
}

TEST(MappingFileName, EscapesExpandFromOneReadingOfTheClock) {
    int readings = 0;
    // Counting the readings proves that the parts of one name come from a single moment; with two
    // readings a name could mix the dates on either side of midnight.
    const Clock clock = [&] {
        ++readings;
        return LocalTime{2026, 3, 7, 9, 5, 4};
    };
    struct Case {
        const char* name;
        const char* expanded;
    };
    // Date escapes bring a leading underscore, time escapes do not, and no part is padded: 9, 5
    // and 4 become "954". Escapes are case-sensitive, and an unknown one stays as written. In
    // "%%Y" the first percent sign stays and the rest expands.
    const Case cases[] = {
        {"data%Y%M%D%h%m%s", "data_2026_3_7_954"},
        {"%Y%M%D.xls", "2026_3_7.xls"},
        {"plain.mdb", "plain.mdb"},
        {"end%", "end%"},
        {"%x%Q", "%x%Q"},
        {"%m%s", "54"},
        {"%%Y", "%_2026"},
        {"%y", "%y"},
    };
    for (const Case& c : cases) {
        readings = 0;
        EXPECT_EQ(ExpandFileName(c.name, clock), c.expanded) << c.name;
        // The clock is read once even for a name without escapes.
        EXPECT_EQ(readings, 1) << c.name;
    }
    EXPECT_EQ(ExpandFileName("%m%s", [] { return LocalTime{2026, 3, 7, 9, 9, 5}; }), "95");
}

}  // namespace
}  // namespace actions::database
