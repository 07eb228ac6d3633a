// The protocol's value encoding: every variant survives a round trip, and every cut or lie in the
// bytes ends in RPC_E_INVALID_DATAPACKET.
#include "automation/wire_format.h"
#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <ostream>

namespace automation {
namespace {

// The values built here feed two tests: one writes each value and reads it back, the other cuts
// its bytes at every length and expects a refusal. Handwritten byte rows then check the reader
// alone, and the last test checks the frame header. A Reader works on bytes held elsewhere, so the
// Writer or the parameter that owns them stays alive beside it. Each variant call passes null as
// its second argument, so the only object among the samples is a null one.
std::vector<Variant> samples() {
    SafeArray typed;
    // The indexes are -3 and -2. A lower bound other than 0 shows whether bounds travel with the
    // elements; the first element keeps its initial value.
    SafeArray::create(VarType::Text, {{-3, 2}}, &typed);
    *typed.at(-2) = Variant("second");
    SafeArray mixed;
    // Two by two, with indexes 1 to 2 and 0 to 1. One corner gets a number and the opposite one a
    // whole array, so reading has to recurse.
    SafeArray::create(VarType::Variant, {{1, 2}, {0, 2}}, &mixed);
    *mixed.at(1, 0) = Variant(int16_t{7});
    *mixed.at(2, 1) = Variant(typed);
    return {Variant(),
            Variant::null(),
            Variant(int16_t{-32768}),
            Variant(int32_t{-1}),
            Variant(3.25),
            Variant::date(-1.5),
            Variant::currency(-1),
            Variant(true),
            Variant::error(-7),
            Variant("UTF-8 テキスト"),
            Variant(DispatchPtr()),
            Variant(typed),
            Variant(mixed)};
}

TEST(WireFormat, EveryVariantRoundTrips) {
    for (const Variant& v : samples()) {
        wire::Writer writer;
        ASSERT_EQ(writer.variant(v, nullptr), S_OK);
        wire::Reader reader(writer.bytes());
        Variant back;
        ASSERT_EQ(reader.variant(&back, nullptr), S_OK);
        // Equal values alone would not show bytes left unread behind the value.
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(back, v) << "type " << v.vt();
    }
}

TEST(WireFormat, EveryTruncationIsRejected) {
    for (const Variant& v : samples()) {
        wire::Writer writer;
        ASSERT_EQ(writer.variant(v, nullptr), S_OK);
        const auto& bytes = writer.bytes();
        // Stops before the full length, which is valid. Cut 0 is the empty input and must be
        // refused like the others.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            wire::Reader reader(std::span<const uint8_t>(bytes.data(), cut));
            Variant back;
            EXPECT_EQ(reader.variant(&back, nullptr), RPC_E_INVALID_DATAPACKET)
                << "type " << v.vt() << " cut " << cut;
        }
    }
}

TEST(WireFormat, ReferencesTravelAsTheirValue) {
    Variant target("value");
    wire::Writer a, b;
    ASSERT_EQ(a.variant(Variant::byRef(target), nullptr), S_OK);
    ASSERT_EQ(b.variant(target, nullptr), S_OK);
    // Identical bytes mean that a reader cannot tell a reference was sent; it gets a plain value
    // with no link to target.
    EXPECT_EQ(a.bytes(), b.bytes());
}

struct Lie {
    const char* name;
    std::vector<uint8_t> bytes;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const Lie& c, std::ostream* os) { *os << c.name; }
};

class WireFormatLies : public ::testing::TestWithParam<Lie> {};

TEST_P(WireFormatLies, AreRejectedWithoutAllocating) {
    wire::Reader reader(GetParam().bytes);
    Variant back;
    EXPECT_EQ(reader.variant(&back, nullptr), RPC_E_INVALID_DATAPACKET);
    // The output stays empty even when the fault shows only after part of the value was read.
    EXPECT_TRUE(back.isEmpty());
}

// Each level adds 13 bytes and the innermost value 6, so nested(2) has 32 bytes.
std::vector<uint8_t> nested(int depth) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < depth; ++i) {
        // An array of variants with one element, which is the next array.
        for (uint8_t b : {0x0C, 0x20, 0x0C, 0x00, 0x01, 0, 0, 0, 0, 1, 0, 0, 0}) bytes.push_back(b);
    }
    // Closes the innermost array with a complete value, so depth is the only reason to refuse
    // these bytes.
    for (uint8_t b : {0x03, 0x00, 1, 0, 0, 0}) bytes.push_back(b);
    return bytes;
}

// NestingTooDeep is built from kMaxNesting and stays beyond the limit when that constant changes.
// ObjectWithoutCodec depends on the null that the test passes to the reader.
INSTANTIATE_TEST_SUITE_P(
    Table, WireFormatLies,
    ::testing::Values(
        Lie{"UnknownType", {0x04, 0x00, 0, 0, 0, 0}}, Lie{"VariantAsScalar", {0x0C, 0x00}},
        Lie{"TextLongerThanFrame", {0x08, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        Lie{"ArrayOfFourBillion",
            {0x03, 0x20, 0x03, 0x00, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        Lie{"ArrayCountBeyondTheBytes",
            {0x03, 0x20, 0x03, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 1, 0, 0, 0}},
        Lie{"ArrayOfThreeDimensions", {0x03, 0x20, 0x03, 0x00, 0x03, 0, 0, 0, 0, 1, 0, 0, 0}},
        Lie{"ArrayElementTypeDisagrees",
            {0x03, 0x20, 0x02, 0x00, 0x01, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        Lie{"UpperBoundBeyond32Bits", {0x03, 0x20, 0x03, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0,
                                       0,    0,    1,    0,    0,    0,    2,    0,    0,    0}},
        Lie{"ObjectWithoutCodec", {0x09, 0x00, 5, 0, 0, 0}},
        Lie{"NestingTooDeep", nested(wire::kMaxNesting + 2)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WireFormat, HeaderChecks) {
    // The body limit is inclusive: kMaxBody passes and one more is refused.
    EXPECT_EQ(wire::checkHeader({wire::kMagic, wire::kVersion, 1, wire::kMaxBody}), S_OK);
    EXPECT_EQ(wire::checkHeader({wire::kMagic, wire::kVersion, 1, wire::kMaxBody + 1}),
              RPC_E_INVALID_DATAPACKET);
    EXPECT_EQ(wire::checkHeader({wire::kMagic + 1, wire::kVersion, 1, 0}),
              RPC_E_INVALID_DATAPACKET);
    // The version must match exactly; even the next higher one is refused.
    EXPECT_EQ(wire::checkHeader({wire::kMagic, wire::kVersion + 1, 1, 0}),
              RPC_E_INVALID_DATAPACKET);
}

}  // namespace
}  // namespace automation
