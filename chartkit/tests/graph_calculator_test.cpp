// The calculator's result block over the update flags, the block a caller passes and the item
// states of the table; the display hears of every change.
#include "view_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace chartkit_test {
namespace {

// Runs CalculateSimpleType over a small table and checks the block it gives back, its result code
// and the flags it leaves. SetUp ties source, framework and display to the calculator, so a mark
// set by Dirty or UpdateData reaches the recording display's counter. A test passes m_block in
// again on its next call, so that call finds the block of the one before and may keep, refill or
// replace it. The block belongs to the caller, and TearDown frees whatever it points to by then,
// null included.
class CalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_framework.SetGraphDisplay(m_display);
        m_calculator.GetPointers().InitDBPtr(&m_source);
        m_calculator.GetPointers().m_framework = &m_framework;
        m_source.SetSourceType(1);
    }
    void TearDown() override { CGraphCalculator::FreeCalculateSimpleTypeResult(m_block); }

    TestSource m_source;
    CChartKit m_framework;
    // Built from the address of m_framework, so it has to stay declared after it: members are
    // initialised in declaration order.
    RecordingDisplay* m_display = new RecordingDisplay(&m_framework, nullptr);
    CGraphCalculator m_calculator;
    SSimpleTypeResult* m_block = nullptr;
};

TEST_F(CalculatorTest, BlockHoldsTheItemFieldsOfStatusZeroInTableOrder) {
    CGDBField* a = m_source.addItem("N", "D1", 3, 1);
    m_source.addItem("N", "D2", 3, 1, 1);  // not in use: no entry
    CGDBField* c = m_source.addItem("N", "D3", 11, 1);
    CGDBField* other = nullptr;
    // A field that is no item: it takes up room in the block but gets no entry.
    m_source.GetTable().AddField(0x0300, kTestProperties, other);
    a->SetPropertyValue(7);
    c->SetPropertyValue(-2.5);
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    ASSERT_NE(m_block, nullptr);
    // The room follows the fields in the table, not the entries filled: 64 bytes of header and 12
    // for each of the four fields make 112, although count is 2.
    EXPECT_EQ(m_block->size, 64u + 12u * 4u) << "room for every field of the table";
    EXPECT_EQ(m_block->screen, 0u);
    EXPECT_EQ(m_block->count, 2u);
    const BYTE* header = reinterpret_cast<const BYTE*>(m_block);
    for (size_t at : {4u, 16u, 36u}) EXPECT_EQ(header[at], 0) << at;
    // An entry names its field by a key, which has to be turned back with FieldOfKey before it can
    // be compared.
    EXPECT_EQ(FieldOfKey(m_block->entries()[0].field), a);
    EXPECT_EQ(m_block->entries()[0].value, 7.0);
    EXPECT_EQ(FieldOfKey(m_block->entries()[1].field), c);
    EXPECT_EQ(m_block->entries()[1].value, -2.5);
    // Building the block clears the changed bit; a later call then has nothing to rebuild until
    // the next mark.
    EXPECT_EQ(m_calculator.GetScreenFlags(0) & CGraphCalculator::kFlagChanged, 0u);
}

TEST_F(CalculatorTest, TableWithoutItemsGivesAnEmptyBlockAndAGoneFieldLosesItsKey) {
    ASSERT_EQ(m_calculator.CalculateSimpleType(1, m_block), 0u);
    EXPECT_EQ(m_block->size, 64u);
    EXPECT_EQ(m_block->screen, 1u);
    EXPECT_EQ(m_block->count, 0u);
    CGDBField* field = m_source.addItem("N", "D1", 3, 1);
    // Taken while the field exists, since after RemoveField the pointer must no longer be used,
    // while the key may still be looked up.
    const DWORD key = FieldKey(field);
    EXPECT_EQ(FieldOfKey(key), field);
    m_source.GetTable().RemoveField(field);
    EXPECT_EQ(FieldOfKey(key), nullptr);
}

// One row per situation: what the flags and block are before, what the call gives.
struct FlagCase {
    const char* name;
    // Looked at only when changeBetween is set.
    bool dirtyFirst;        // Dirty (read + rebuild) instead of UpdateData (rebuild)
    bool changeBetween;     // UpdateData between the two calls
    int secondScreen;       // screen of the second call
    DWORD secondResult;
    bool rebuilt;           // the second call rewrote the entries
};

class CalculatorFlagTest : public CalculatorTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(CalculatorFlagTest, SecondCall) {
    const FlagCase& c = GetParam();
    CGDBField* field = m_source.addItem("N", "D1", 3, 1);
    field->SetPropertyValue(1);
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    SSimpleTypeResult* first = m_block;
    // Changed without marking the calculator, so the entry tells which path ran: 1 is the old
    // block, 2 a rebuilt one.
    field->SetPropertyValue(2);
    // Counted after the value was set, so the difference below belongs to the mark alone.
    const int heard = m_display->changed;
    if (c.changeBetween) {
        if (c.dirtyFirst) {
            m_calculator.Dirty(0);
        } else {
            m_calculator.UpdateData(0);
        }
        EXPECT_EQ(m_display->changed, heard + 1) << "the display hears of the change";
    }
    // The block was made for screen 0, so asking for screen 1 with it gives kOtherScreen and
    // leaves its entries alone, even though screen 0 is marked.
    EXPECT_EQ(m_calculator.CalculateSimpleType(c.secondScreen, m_block), c.secondResult);
    EXPECT_EQ(m_block, first) << "the block stays";
    EXPECT_EQ(m_block->entries()[0].value, c.rebuilt ? 2.0 : 1.0);
    EXPECT_EQ(m_calculator.GetScreenFlags(0) & CGraphCalculator::kFlagRead, 0u)
        << "the read bit is cleared whatever the read gave";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CalculatorFlagTest,
    ::testing::Values(
        FlagCase{"NothingChanged", false, false, 0, 0, false},
        FlagCase{"UpdateDataRebuilds", false, true, 0, 0, true},
        // Without a server connection the read reads nothing (1): the block stays as it was.
        FlagCase{"FailedReadLeavesTheBlock", true, true, 0, 1, false},
        FlagCase{"BlockOfTheOtherScreen", false, true, 1, CGraphCalculator::kOtherScreen, false}),
    [](const ::testing::TestParamInfo<FlagCase>& row) { return row.param.name; });

TEST_F(CalculatorTest, ALargerBlockIsReusedWithItsSizeAndASmallerOneReplaced) {
    for (int i = 0; i < 5; ++i) m_source.addItem("N", "D1", 3, 1);
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    SSimpleTypeResult* large = m_block;
    EXPECT_EQ(large->size, 64u + 60u);
    // Four fields need 64 + 48 = 112 bytes, which fit the 124 already allocated, so the same block
    // is filled again.
    m_source.GetTable().RemoveFieldIndex(0);
    m_calculator.UpdateData(0);
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    EXPECT_EQ(m_block, large);
    EXPECT_EQ(m_block->size, 64u + 60u) << "the size stays the allocated one";
    EXPECT_EQ(m_block->count, 4u);
    // Seven fields need 64 + 84 = 148 bytes, more than the 124 at hand, so this time the block is
    // replaced and size grows.
    for (int i = 0; i < 3; ++i) m_source.addItem("N", "D1", 3, 1);
    m_calculator.UpdateData(0);
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    EXPECT_EQ(m_block->size, 64u + 84u);
    EXPECT_EQ(m_block->count, 7u);
}

TEST_F(CalculatorTest, AFailedReadClearsTheReadBitSoTheNextCallBuilds) {
    m_source.addItem("N", "D1", 3, 1);
    m_calculator.Dirty(0);
    EXPECT_EQ(m_calculator.CalculateSimpleType(0, m_block), 1u) << "nothing read";
    EXPECT_EQ(m_block, nullptr);
    // The first call used up the read bit, so this one goes straight to building from the table as
    // it is.
    EXPECT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    ASSERT_NE(m_block, nullptr);
    EXPECT_EQ(m_block->count, 1u);
}

TEST_F(CalculatorTest, UpdateDatasMarksBothScreens) {
    ASSERT_EQ(m_calculator.CalculateSimpleType(0, m_block), 0u);
    // A block is tied to its screen, so screen 1 needs its own. TearDown knows only m_block, which
    // is why this one is freed at the end of the test.
    SSimpleTypeResult* second = nullptr;
    ASSERT_EQ(m_calculator.CalculateSimpleType(1, second), 0u);
    const int heard = m_display->changed;
    m_calculator.UpdateDatas();
    // One notice for each of the two screens.
    EXPECT_EQ(m_display->changed, heard + 2);
    EXPECT_NE(m_calculator.GetScreenFlags(0) & CGraphCalculator::kFlagChanged, 0u);
    EXPECT_NE(m_calculator.GetScreenFlags(1) & CGraphCalculator::kFlagChanged, 0u);
    CGraphCalculator::FreeCalculateSimpleTypeResult(second);
    CGraphCalculator::FreeCalculateSimpleTypeResult(nullptr);
}

}  // namespace
}  // namespace chartkit_test
