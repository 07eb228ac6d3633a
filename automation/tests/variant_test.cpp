// Variant conversions, copies and references, and SafeArray bounds.
#include "automation/variant.h"
#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>

namespace automation {
namespace {

// Two parameterized tests take their rows from tables, one for Variant::changeType and one for
// SafeArray::create; the remaining tests each build their own small case. A conversion row holds
// the source, the target type and the expected status, and that expected status decides whether
// the result or the untouched output is compared. The array tests first have create fill an empty
// SafeArray, then work on it through put, get and at. The hexadecimal tests run the same kind of
// text through hexTextToInteger and then through changeType. No test depends on what another one
// leaves behind.
struct ConversionCase {
    const char* name;
    Variant from;
    VarType to;
    HRESULT expected;
    Variant result;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

class VariantConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(VariantConversion, ConvertsLikeAutomation) {
    const auto& c = GetParam();
    // The start value equals no expected result in the table, so a call that reports success
    // without writing its output fails the comparison too.
    Variant out = Variant("untouched");
    EXPECT_EQ(c.from.changeType(c.to, &out), c.expected);
    if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(out, c.result);
    } else {
        EXPECT_EQ(out, Variant("untouched"));  // failure leaves the output alone
    }
}

// Currency counts ten-thousandths, so -12345 reads as -1.2345 and 1.5 becomes 15000. Halves go to
// the even neighbour: 2.5 gives 2 and 3.5 gives 4. The last argument turns each case name into a
// test name, so names must be unique and free of spaces. Rows that fail leave the result as {},
// which the test never reads.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversion,
    ::testing::Values(
        ConversionCase{"TrueIsMinusOne", Variant(true), VarType::I2, S_OK, Variant(int16_t{-1})},
        ConversionCase{"HalfRoundsToEvenDown", Variant(2.5), VarType::I4, S_OK,
                       Variant(int32_t{2})},
        ConversionCase{"HalfRoundsToEvenUp", Variant(3.5), VarType::I2, S_OK, Variant(int16_t{4})},
        ConversionCase{"I4TooBigForI2", Variant(int32_t{40000}), VarType::I2, DISP_E_OVERFLOW, {}},
        ConversionCase{"HugeDoubleToI4", Variant(1e300), VarType::I4, DISP_E_OVERFLOW, {}},
        ConversionCase{"TextToNumber", Variant(" 42 "), VarType::I4, S_OK, Variant(int32_t{42})},
        ConversionCase{"TextNotNumber", Variant("4x2"), VarType::I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{"TextTrueToBool", Variant("TRUE"), VarType::Bool, S_OK, Variant(true)},
        ConversionCase{"ZeroToBool", Variant(int16_t{0}), VarType::Bool, S_OK, Variant(false)},
        ConversionCase{"BoolToText", Variant(false), VarType::Text, S_OK, Variant("False")},
        ConversionCase{"DoubleToText", Variant(0.1), VarType::Text, S_OK, Variant("0.1")},
        ConversionCase{"EmptyToText", Variant(), VarType::Text, S_OK, Variant("")},
        ConversionCase{"EmptyToI2", Variant(), VarType::I2, S_OK, Variant(int16_t{0})},
        ConversionCase{"NullToI4", Variant::null(), VarType::I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{"ErrorToText", Variant::missing(), VarType::Text, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{"CurrencyToText", Variant::currency(-12345), VarType::Text, S_OK,
                       Variant("-1.2345")},
        ConversionCase{"DoubleToCurrency", Variant(1.5), VarType::Currency, S_OK,
                       Variant::currency(15000)},
        ConversionCase{"DateToText", Variant::date(makeDate(2024, 2, 29, 13, 5, 9)), VarType::Text,
                       S_OK, Variant("2024-02-29 13:05:09")},
        ConversionCase{"TextToDate", Variant("1900/01/01"), VarType::Date, S_OK,
                       Variant::date(2.0)},
        ConversionCase{"DateOutOfRange", Variant(1e9), VarType::Date, DISP_E_OVERFLOW, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VariantDate, EpochAndFractionsRoundTrip) {
    EXPECT_EQ(makeDate(1899, 12, 30), 0.0);
    // The whole part is the day and the fraction is the time, whatever the sign: 29 December is
    // day -1 and 06:00 is a quarter, written -1.25. Plain addition would give -0.75.
    EXPECT_EQ(makeDate(1899, 12, 29, 6), -1.25);  // before the epoch the time still counts forward
    // One second before a new year: if the fraction were rounded up while splitting, every field
    // down to the year would change.
    DateParts p = splitDate(makeDate(2031, 12, 31, 23, 59, 59));
    EXPECT_EQ(p.year, 2031);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59.0);
}

TEST(VariantReference, AssigningThroughAReferenceChangesTheTarget) {
    Variant target(int32_t{1});
    Variant ref = Variant::byRef(target);
    // Copying a reference copies the link and not the value, so the write through this copy below
    // reaches target and is seen through ref as well.
    Variant copyOfRef = ref;
    EXPECT_TRUE(ref.isByRef());
    EXPECT_EQ(ref.vt(), static_cast<uint16_t>(VarType::I4) | VT_BYREF);
    copyOfRef.deref() = Variant("changed");
    EXPECT_EQ(target, Variant("changed"));
    // The assignment replaced the target's type along with its value. A reference reports the type
    // its target has now, not the I4 it had when the reference was made.
    EXPECT_EQ(ref.type(), VarType::Text);
    EXPECT_EQ(ref.asText(), "changed");
}

TEST(VariantArray, CopiesAreDeep) {
    SafeArray array;
    ASSERT_EQ(SafeArray::create(VarType::I4, {{0, 3}}, &array), S_OK);
    Variant a(std::move(array));
    Variant b = a;
    *b.asArray()->at(1) = Variant(int32_t{7});
    // Shows two things at once: the write to b did not reach a, and create starts I4 elements at
    // 0.
    EXPECT_EQ(*a.asArray()->at(1), Variant(int32_t{0}));
    EXPECT_EQ(a.vt(), static_cast<uint16_t>(VarType::I4) | VT_ARRAY);
    EXPECT_FALSE(a == b);
}

TEST(SafeArrayBounds, IndexesAreCheckedInEveryDimension) {
    SafeArray array;
    // A bound is a lower index and a count: {1, 3} covers 1 to 3 and {-2, 2} covers -2 to -1,
    // which makes 3 * 2 = 6 elements.
    ASSERT_EQ(SafeArray::create(VarType::Variant, {{1, 3}, {-2, 2}}, &array), S_OK);
    EXPECT_EQ(array.size(), 6u);
    EXPECT_EQ(array.upperBound(0), 3);
    EXPECT_EQ(array.upperBound(1), -1);
    int32_t inside[2] = {3, -1};
    // Each bad pair is wrong in one dimension only, by one step: 0 lies just below the first lower
    // bound 1, and 0 lies just above the second upper bound -1.
    int32_t belowFirst[2] = {0, -1};
    int32_t aboveSecond[2] = {1, 0};
    int32_t oneIndexOnly[1] = {1};
    EXPECT_EQ(array.put(inside, Variant("last")), S_OK);
    // Indexes (3, -1) give offset (3 - 1) + (-1 + 2) * 3 = 5, the last of the six.
    EXPECT_EQ(array.elements().back(), Variant("last"));  // the first index varies fastest
    EXPECT_EQ(array.put(belowFirst, Variant(1)), DISP_E_BADINDEX);
    EXPECT_EQ(array.put(aboveSecond, Variant(1)), DISP_E_BADINDEX);
    // The number of indexes must match the dimensions. The output is null here, so this check has
    // to come before any write to it.
    EXPECT_EQ(array.get(oneIndexOnly, nullptr), DISP_E_BADINDEX);
    // Offset (2 - 1) + (-2 + 2) * 3 = 1. Addresses are compared, so at must point into the array's
    // own storage and not at a copy.
    EXPECT_EQ(array.at(2, -2), &array.elements()[1]);
}

TEST(SafeArrayBounds, PutConvertsToTheElementType) {
    SafeArray array;
    ASSERT_EQ(SafeArray::create(VarType::I2, {{0, 1}}, &array), S_OK);
    int32_t zero[1] = {0};
    EXPECT_EQ(array.put(zero, Variant("12")), S_OK);
    EXPECT_EQ(*array.at(0), Variant(int16_t{12}));
    // The status of the failed conversion comes back from put: 100000 does not fit an I2, whose
    // largest value is 32767.
    EXPECT_EQ(array.put(zero, Variant(int32_t{100000})), DISP_E_OVERFLOW);
}

struct BadBounds {
    const char* name;
    VarType type;
    std::vector<ArrayBound> bounds;
    HRESULT expected;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const BadBounds& c, std::ostream* os) { *os << c.name; }
};

class SafeArrayCreate : public ::testing::TestWithParam<BadBounds> {};

TEST_P(SafeArrayCreate, RefusesAbsurdShapes) {
    SafeArray array;
    EXPECT_EQ(SafeArray::create(GetParam().type, GetParam().bounds, &array), GetParam().expected);
    // A refused shape leaves the output array without elements, not partly built.
    EXPECT_EQ(array.size(), 0u);
}

// TooManyElements ends at -2147483648 + 4294967295 - 1 = 2147483646, which still fits 32 bits, so
// the count alone is at fault. ProductTooLarge has 65536 * 65536 = 2^32 elements, which would wrap
// to 0 in 32-bit arithmetic. UpperBoundBeyond32Bits has only two elements, but the second index
// would be 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeArrayCreate,
    ::testing::Values(
        BadBounds{"NoDimension", VarType::I4, {}, E_INVALIDARG},
        BadBounds{"ThreeDimensions", VarType::I4, {{0, 1}, {0, 1}, {0, 1}}, E_INVALIDARG},
        BadBounds{"TooManyElements",
                  VarType::I4,
                  {{std::numeric_limits<int32_t>::min(), 0xFFFFFFFFu}},
                  E_OUTOFMEMORY},
        BadBounds{"ProductTooLarge", VarType::R8, {{0, 65536}, {0, 65536}}, E_OUTOFMEMORY},
        BadBounds{"UpperBoundBeyond32Bits",
                  VarType::I4,
                  {{std::numeric_limits<int32_t>::max(), 2}},
                  E_INVALIDARG},
        BadBounds{"ArrayOfEmpty", VarType::Empty, {{0, 1}}, E_INVALIDARG}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace automation

namespace {

// "&H" texts as 16- and 32-bit patterns: what fits the width reads as its bits, more overflows.
TEST(HexText, ReadsAsTheBitPatternOfItsWidth) {
    struct Case {
        const char* text;
        int bits;
        automation::HRESULT result;
        int32_t value;
    };
    // FFFF fills all 16 bits and reads as -1, but at 32 bits the sign bit stays clear and it reads
    // as 65535. 10000 needs 17 bits, so it overflows the narrow width.
    const Case cases[] = {
        {"&HFFFF", 16, automation::S_OK, -1},      {"&h7fff", 16, automation::S_OK, 32767},
        {" &H10 ", 16, automation::S_OK, 16},       {"&H10000", 16, automation::DISP_E_OVERFLOW, 0},
        {"&HFFFFFFFF", 32, automation::S_OK, -1},  {"&HFFFF", 32, automation::S_OK, 65535},
        {"&H100000000", 32, automation::DISP_E_OVERFLOW, 0},
        {"&HG1", 16, automation::DISP_E_TYPEMISMATCH, 0}, {"&H", 16, automation::DISP_E_TYPEMISMATCH, 0},
        {"FFFF", 16, automation::DISP_E_TYPEMISMATCH, 0}, {"&H-1", 32, automation::DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        // Reset for each row, since failing rows expect to find 0 here after the call.
        int32_t value = 0;
        EXPECT_EQ(automation::hexTextToInteger(c.text, c.bits, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(VariantTest, HexTextsConvertToEachIntegerWidthAsItsOwnBitPattern) {
    struct Case {
        const char* text;
        automation::VarType to;
        automation::HRESULT result;
        int32_t value;
    };
    // Here the width follows from the target type, so the same "&HFFFF" gives -1 as I2 and 65535
    // as I4.
    const Case cases[] = {
        {"&HFFFF", automation::VarType::I2, automation::S_OK, -1},
        {"&HFFFF", automation::VarType::I4, automation::S_OK, 65535},
        {"&HFFFFFFFF", automation::VarType::I4, automation::S_OK, -1},
        {" &h10", automation::VarType::I2, automation::S_OK, 16},
        {"&H10000", automation::VarType::I2, automation::DISP_E_OVERFLOW, 0},
        {"&H100000000", automation::VarType::I4, automation::DISP_E_OVERFLOW, 0},
        {"&HXY", automation::VarType::I4, automation::DISP_E_TYPEMISMATCH, 0},
        {"2.5", automation::VarType::I2, automation::S_OK, 2},  // decimals still round to even
    };
    for (const Case& c : cases) {
        automation::Variant out;
        EXPECT_EQ(automation::Variant(c.text).changeType(c.to, &out), c.result) << c.text;
        if (c.result != automation::S_OK) continue;
        // The accessor has to match the target type. The rows use I2 and I4 only; a row with
        // another target would need its own branch here.
        EXPECT_EQ(c.to == automation::VarType::I2 ? out.asI2() : out.asI4(), c.value) << c.text;
    }
}

}  // namespace
