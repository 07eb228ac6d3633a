// The binding by name reaches the real TolEasy library: packed texts written through it come back
// in order and kind, texts with separators and quotes intact, and the double keeps the same promise.
#include "actions/common/tol_easy.h"

#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actions {
namespace {

// Checks that fields packed into one text come back unchanged, using the same round trip for the
// bound library and for its double, so that tests built on the double can rely on it. A builder
// handle collects fields until ToCSVEnd hands over the text, and a reader handle then gives them
// back in the order they were written. Further tests compare reading a whole row in one call with
// reading it field by field, including cut fields and rows that are too short.
void expectRoundTrip(TolEasyApi& easy) {
    const uint32_t builder = easy.ToCSVStart();
    ASSERT_NE(builder, 0u);
    EXPECT_EQ(easy.ShortToCSV(builder, -1), 0);
    EXPECT_EQ(easy.StrToCSV(builder, "a,b \"c\"\r\nd"), 0);
    EXPECT_EQ(easy.StrToCSV(builder, ""), 0);
    // The lowest 32-bit value is written as a subtraction because 2147483648 doesn't fit an int
    // literal.
    EXPECT_EQ(easy.LongToCSV(builder, -2147483647 - 1), 0);
    EXPECT_EQ(easy.StrToCSV(builder, " leading"), 0);
    std::string packed;
    ASSERT_EQ(easy.ToCSVEnd(builder, packed), 0);

    const uint32_t reader = easy.CSVToStart(packed);
    ASSERT_NE(reader, 0u);
    int16_t s = 0;
    int32_t l = 0;
    // t2 starts as "x" so that reading the empty field has to overwrite it.
    std::string t1, t2 = "x", t3;
    EXPECT_EQ(easy.CSVToShort(reader, s), 0);
    EXPECT_EQ(easy.CSVToStr(reader, t1), 0);
    EXPECT_EQ(easy.CSVToStr(reader, t2), 0);
    EXPECT_EQ(easy.CSVToLong(reader, l), 0);
    EXPECT_EQ(easy.CSVToStr(reader, t3), 0);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(t1, "a,b \"c\"\r\nd");
    EXPECT_EQ(t2, "");
    EXPECT_EQ(l, -2147483647 - 1);
    EXPECT_EQ(t3, " leading");
    // Past the end a field keeps its value.
    std::string after = "kept";
    EXPECT_NE(easy.CSVToStr(reader, after), 0);
    EXPECT_EQ(after, "kept");
    EXPECT_EQ(easy.CSVToEnd(reader), 0);
}

TEST(TolEasyBindingTest, PackedTextsRoundTripThroughTheLibraryBoundByName) {
    // The path is set before boundTolEasy is asked for the library.
    setTolEasyLibraryPath(ACTION_COMMON_TOLEASY_PATH);
    expectRoundTrip(boundTolEasy());
}

TEST(TolEasyBindingTest, LongTextsAreNotCutByTheBinding) {
    setTolEasyLibraryPath(ACTION_COMMON_TOLEASY_PATH);
    TolEasyApi& easy = boundTolEasy();
    const std::string longText(5000, 'x');
    const uint32_t builder = easy.ToCSVStart();
    easy.StrToCSV(builder, longText);
    std::string packed;
    ASSERT_EQ(easy.ToCSVEnd(builder, packed), 0);
    const uint32_t reader = easy.CSVToStart(packed);
    std::string back;
    EXPECT_EQ(easy.CSVToStr(reader, back), 0);
    EXPECT_EQ(back, longText);
    easy.CSVToEnd(reader);
}

TEST(TolEasyBindingTest, TheDoubleKeepsTheSameRoundTripPromise) {
    testing::TolEasyDouble easy;
    expectRoundTrip(easy);
}

std::vector<std::string> fieldsOf(const PackedRow& row) {
    std::vector<std::string> fields;
    for (size_t i = 0; i < row.size(); ++i) fields.emplace_back(row.field(i));
    return fields;
}

TEST(TolEasyBindingTest, ARowReadAtOnceGivesWhatTheFieldCallsGive) {
    setTolEasyLibraryPath(ACTION_COMMON_TOLEASY_PATH);
    TolEasyApi& easy = boundTolEasy();
    // A field over the binding's 64 KiB field buffer is cut as the field call cuts it.
    const std::string huge = "a," + std::string(70000, 'h') + ",c";
    // The explicit length 5 keeps the NUL inside the text; without it the string would end after
    // "a".
    const std::string lines[] = {"1,2,3", "x,\"y,z\",\"q\"\"\"\r\n", "", ",,", std::string("a\0b,c", 5), "one", huge};
    PackedRow atOnce;  // kept from row to row, as the work range keeps it
    for (const std::string& line : lines) {
        // Asks for no fields, fewer than, as many as and more than "1,2,3" holds.
        for (uint32_t count : {0u, 1u, 3u, 4u}) {
            PackedRow byField;
            // The qualified name skips virtual dispatch and runs the base class version, which
            // gives the expected code and fields for the override called next.
            const int32_t expected = easy.TolEasyApi::CSVToStrs(line, count, byField);
            EXPECT_EQ(easy.CSVToStrs(line, count, atOnce), expected) << line.substr(0, 20) << " " << count;
            EXPECT_EQ(fieldsOf(atOnce), fieldsOf(byField)) << line.substr(0, 20) << " " << count;
        }
    }
    PackedRow row;
    // Reading stops at the cut field, which stays in the row: "a" and 65535 of the 70000
    // characters, while "c" is not reached.
    EXPECT_EQ(easy.CSVToStrs(huge, 3, row), 9565);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row.field(1).size(), 64u * 1024 - 1);
    EXPECT_EQ(easy.CSVToStrs("1,2", 3, row), 9371) << "past the last field";
    // The field that was missing is still there as an empty last one.
    EXPECT_EQ(fieldsOf(row), (std::vector<std::string>{"1", "2", ""}));
}

// The comma inside "a,b" must not split the field, and asking for a third field must give the same
// code and empty last field as the library.
TEST(TolEasyBindingTest, TheDoubleReadsARowFieldByField) {
    testing::TolEasyDouble easy;
    const uint32_t builder = easy.ToCSVStart();
    easy.StrToCSV(builder, "a,b");
    easy.StrToCSV(builder, "");
    std::string packed;
    ASSERT_EQ(easy.ToCSVEnd(builder, packed), 0);
    PackedRow row;
    EXPECT_EQ(easy.CSVToStrs(packed, 2, row), 0);
    EXPECT_EQ(fieldsOf(row), (std::vector<std::string>{"a,b", ""}));
    EXPECT_EQ(easy.CSVToStrs(packed, 3, row), 9371);
    EXPECT_EQ(fieldsOf(row), (std::vector<std::string>{"a,b", "", ""}));
}

}  // namespace
}  // namespace actions
