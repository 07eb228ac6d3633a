// The growable buffer's growth, sharing through the data address, removal and failed growth; the
// pointer list built on it.
#include "chartkit/variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using chartkit::BYTE;
using chartkit::CPointerList;
using chartkit::CVariable;
using chartkit::DWORD;

// Drives CVariable and the CPointerList built on it through their public calls, checking capacity,
// contents and block address after each change. The bookkeeping lies in a header kHeaderSize bytes
// in front of the data, so headerCapacity can copy it out given nothing but a data address, which
// must come from a live block. Growth goes through one reallocation function shared by both
// classes. The failure tests swap that function and put null back before they go on, because a
// later growth needs the normal one.
DWORD headerCapacity(const BYTE* data) {
    chartkit::SVariableHeader header;
    std::memcpy(&header, data - CVariable::kHeaderSize, sizeof(header));
    return header.capacity;
}

TEST(CVariableTest, GrowsByTheRequestPlus256BytesOfSlack) {
    CVariable buffer(40);
    std::vector<BYTE> bytes(40, 0x5A);
    ASSERT_TRUE(buffer.Add(bytes.data(), 40));
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    BYTE one = 0x77;
    // The buffer is exactly full at 40 of 40, so a single byte forces growth: 40 used + 1
    // requested + 256 slack = 297.
    ASSERT_TRUE(buffer.Add(&one, 1));
    EXPECT_EQ(buffer.GetCapacity(), 297u);
    EXPECT_EQ(buffer.GetSize(), 41u);
    EXPECT_EQ(buffer.GetData()[0], 0x5A);
    EXPECT_EQ(buffer.GetData()[40], 0x77);
    EXPECT_EQ(headerCapacity(buffer.GetData()), 297u);
    buffer.Free();
}

TEST(CVariableTest, AnObjectAttachedLaterSeesWhatAnotherAttachedObjectAppended) {
    CVariable first(8);
    BYTE* data = first.GetData();

    CVariable second;
    second.Attach(data);
    std::vector<BYTE> bytes(100, 1);
    ASSERT_TRUE(second.Add(bytes.data(), 100));
    // Growth may move the block, so the address taken before the append can be stale. The third
    // object must attach to the one read afterwards.
    data = second.GetData();

    CVariable third;
    third.Attach(data);
    // The new capacity counts from the bytes in use, not from the old capacity: 0 used + 100
    // requested + 256 = 356, where starting from the capacity of 8 would give 364.
    EXPECT_EQ(third.GetCapacity(), 356u);
    EXPECT_EQ(third.GetSize(), 100u);
    EXPECT_EQ(third.GetBlock(), second.GetBlock());
    // The second and third objects refer to the same block, so it is freed through one of them
    // only.
    third.Free();
}

TEST(CVariableTest, RemoveMovesTheRestDownAndRemovingTheLastElementOnlyShrinks) {
    CVariable buffer(16);
    const BYTE bytes[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(buffer.Add(bytes, sizeof(bytes)));
    // Remove takes an address inside the buffer and a byte count. Dropping two bytes at offset 1
    // takes out 2 and 3, and 4, 5, 6 move down behind the 1.
    buffer.Remove(buffer.GetData() + 1, 2);
    ASSERT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "\x01\x04\x05\x06", 4), 0);
    buffer.Remove(buffer.GetData() + 3, 1);
    EXPECT_EQ(buffer.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "\x01\x04\x05", 3), 0);
    // Clear sets the size to zero but keeps the block for reuse, while Free gives the block up.
    // After Free, Alloc returns null instead of starting a new block.
    buffer.Clear();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_NE(buffer.GetBlock(), nullptr);
    buffer.Free();
    EXPECT_EQ(buffer.GetBlock(), nullptr);
    EXPECT_EQ(buffer.Alloc(1), nullptr);
}

// Returns null and leaves the old block alone, as realloc does when it fails, so the caller's
// block is still valid afterwards.
void* failingRealloc(void*, size_t) {
    return nullptr;
}

// Growth that fails used to free the block and lose the data held.
TEST(CVariableTest, FailedGrowthKeepsTheBlockAndItsData) {
    CVariable buffer(4);
    ASSERT_TRUE(buffer.Add("abcd", 4));
    BYTE* block = buffer.GetBlock();
    CVariable::SetReallocForTest(failingRealloc);
    // Four of four bytes are in use, so this append cannot be served without the failing
    // reallocation.
    bool added = buffer.Add("efgh", 4);
    CVariable::SetReallocForTest(nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(buffer.GetBlock(), block);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abcd", 4), 0);
    // The same append now succeeds, which shows that the failed one left a buffer that can still
    // grow.
    EXPECT_TRUE(buffer.Add("efgh", 4));
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abcdefgh", 8), 0);
    buffer.Free();
}

TEST(CVariableTest, RequestsBeyondThe32BitCapacityFail) {
    CVariable buffer(4);
    ASSERT_TRUE(buffer.Add("ab", 2));
    // 2 used + 4294967195 requested + 256 slack is 4294967453, above the 32-bit maximum of
    // 4294967295. Wrapped round it would be 157, a tiny block for a huge request, so the call has
    // to fail instead.
    EXPECT_EQ(buffer.Alloc(0xFFFFFFFFu - 100), nullptr);
    EXPECT_EQ(buffer.GetSize(), 2u);
    buffer.Free();
}

// Counts its own destructions in an int owned by the test, which must outlive the object.
struct Counted {
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    virtual ~Counted() { ++*m_deletions; }
    int* m_deletions;
};

TEST(CPointerListTest, AppendsRemovesAndDeletesEveryNonNullElement) {
    int deletions = 0;
    CPointerList<Counted> list;
    std::vector<Counted*> items;
    for (int i = 0; i < 25; ++i) {  // beyond the initial room of ten
        // Indexes 0, 5, 10, 15 and 20 hold null, which leaves 20 real objects to delete.
        Counted* item = (i % 5 == 0) ? nullptr : new Counted(&deletions);
        items.push_back(item);
        ASSERT_TRUE(list.Add(item));
    }
    ASSERT_EQ(list.GetCount(), 25u);
    for (DWORD i = 0; i < 25; ++i) EXPECT_EQ(list.GetAt(i), items[i]);

    Counted* removed = list.GetAt(1);
    // RemoveAt only takes the pointer out of the list. The object stays alive and the caller
    // deletes it, hence the pointer saved beforehand.
    ASSERT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(list.GetCount(), 24u);
    EXPECT_EQ(list.GetAt(1), items[2]);
    // With 24 elements left the last valid index is 23, so 24 is refused.
    EXPECT_FALSE(list.RemoveAt(24));
    delete removed;
    EXPECT_EQ(deletions, 1);

    list.DeleteAll();
    // One object was deleted by hand and the list deleted the other 19. The null elements add
    // nothing.
    EXPECT_EQ(deletions, 20);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetData(), nullptr);

    ASSERT_TRUE(
        list.Add(new Counted(&deletions)));  // a list emptied by DeleteAll takes new elements
    EXPECT_EQ(list.GetCount(), 1u);
    list.DeleteAll();
    EXPECT_EQ(deletions, 21);
}

TEST(CPointerListTest, AFailedAppendLeavesTheListAsItWas) {
    int deletions = 0;
    CPointerList<Counted> list;
    // Ten elements fill the initial room, so the next append has to grow the buffer.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.Add(new Counted(&deletions)));
    // This object lives on the stack. Had the failed append kept its pointer, DeleteAll would
    // delete it and the count would be 11.
    Counted extra(&deletions);
    CVariable::SetReallocForTest(failingRealloc);
    bool added = list.Add(&extra);
    CVariable::SetReallocForTest(nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(list.GetCount(), 10u);
    EXPECT_NE(list.GetAt(9), nullptr);
    list.DeleteAll();
    EXPECT_EQ(deletions, 10);
}

}  // namespace
