// Published table records and their bounded readers: node chains, action modules, device limits.
#include "tolapi/published_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tolapi {
namespace {

// Builds small byte images of published tables in memory and runs the bounded readers over them.
// The image builders append raw records to a byte vector, so a test can claim wrong sizes or
// counts, or cut the block short, before a reader sees it. Node and device limit chains finish
// with an 8-byte end record, while attachments follow a leading count. The readers get the block's
// real size with the pointer, and their results point into the vector, so the vector must outlive
// them.
template <typename T>
void append(std::vector<BYTE>& area, const T& value) {
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    area.insert(area.end(), p, p + sizeof(T));
}

// The area before the chain stays zero; the nodes follow back to back, then the end record. An
// empty list puts the end record right at the start of the chain.
std::vector<BYTE> nodeImage(const std::vector<DWORD>& ips) {
    std::vector<BYTE> area(kNodeChainOffset, 0);
    for (DWORD ip : ips) {
        CNodeProperty node{};
        node.Size = kNodePropertyFullSize;
        node.IPAdr = ip;
        append(area, node);
    }
    append(area, CChainRecordHead{8, kChainEndFlag});
    return area;
}

TEST(PublishedTablesTest, NodeTableWithOnlyTheEndRecordHasNoNode) {
    const auto area = nodeImage({});
    DWORD endFlag;
    // The flag is the second DWORD of the end record, 4 bytes past the chain's start. It is copied
    // out with memcpy because offset 333 is not aligned for a DWORD.
    std::memcpy(&endFlag, area.data() + 333, 4);
    EXPECT_NE(endFlag, 0u);
    EXPECT_EQ(
        ForEachNodeProperty(area.data(), area.size(), [](const CNodeProperty&) { return true; }),
        0u);
}

TEST(PublishedTablesTest, NodeChainIsReadInOrderUpToTheEndRecord) {
    const auto area = nodeImage({0x0A000001, 0x0A000002, 0x0A000003});
    std::vector<DWORD> seen;
    ForEachNodeProperty(area.data(), area.size(), [&](const CNodeProperty& node) {
        // The braces make a temporary DWORD, so push_back does not bind a reference to a field at
        // a possibly unaligned address in the image.
        seen.push_back(DWORD{node.IPAdr});
        return true;
    });
    EXPECT_EQ(seen, (std::vector<DWORD>{0x0A000001, 0x0A000002, 0x0A000003}));
}

TEST(PublishedTablesTest, DamagedChainsAreReadOnlyUpToTheDamage) {
    // The first record stays good in each case, so expected is the number of nodes before the
    // damage. Cutting 200 bytes takes the 8-byte end record and 192 bytes of the second node,
    // leaving 1; cutting 4 bytes takes just the end flag, so both nodes still count.
    struct Case {
        const char* what;
        DWORD secondSize;
        size_t cut;  // bytes removed from the end of the area
        size_t expected;
    };
    const Case cases[] = {
        {"size zero would loop forever", 0, 0, 1},
        {"size smaller than a node record", 100, 0, 1},
        {"size reaching past the block", 0x7FFFFFFF, 0, 1},
        {"block cut inside the second record", kNodePropertyFullSize, 200, 1},
        {"block cut inside the end record", kNodePropertyFullSize, 4, 2},
    };
    for (const Case& c : cases) {
        auto area = nodeImage({1, 2});
        // Size is the record's first field, so this overwrites the second node's size. It must
        // come before the resize, while the record is still whole.
        std::memcpy(area.data() + kNodeChainOffset + kNodePropertyFullSize, &c.secondSize, 4);
        area.resize(area.size() - c.cut);
        EXPECT_EQ(ForEachNodeProperty(area.data(), area.size(),
                                      [](const CNodeProperty&) { return true; }),
                  c.expected)
            << c.what;
    }
    // A null area gives 0 even with a plausible size, and so does a block that stops one byte
    // before the chain.
    EXPECT_EQ(ForEachNodeProperty(nullptr, 1000, [](const CNodeProperty&) { return true; }), 0u);
    EXPECT_EQ(ForEachNodeProperty(nodeImage({1}).data(), kNodeChainOffset - 1,
                                  [](const CNodeProperty&) { return true; }),
              0u);
}

// The count is passed apart from the records so that a test can claim more attachments than it
// stores.
std::vector<BYTE> attachmentImage(const std::vector<const char*>& progIds, DWORD claimedCount) {
    std::vector<BYTE> area;
    append(area, claimedCount);
    for (const char* id : progIds) {
        CAttachment record{};
        std::snprintf(record.Title, sizeof(record.Title), "Title of %s", id);
        std::snprintf(record.ProgID, sizeof(record.ProgID), "%s", id);
        append(area, record);
    }
    return area;
}

TEST(PublishedTablesTest, AttachmentsAreCountedFromOneAndBoundedByTheBlock) {
    const auto area = attachmentImage({"TolCsv.ActionContent", "Other.Module"}, 2);
    const auto* table = reinterpret_cast<const CProgramATTImage*>(area.data());
    EXPECT_EQ(table->GetAttachment(0, area.size()), nullptr);
    EXPECT_EQ(table->GetAttachment(3, area.size()), nullptr);
    ASSERT_NE(table->GetAttachment(2, area.size()), nullptr);
    EXPECT_STREQ(table->GetAttachment(2, area.size())->ProgID, "Other.Module");

    // A count above what the block holds never reaches past it.
    const auto lying = attachmentImage({"A.B"}, 1000);
    const auto* lyingTable = reinterpret_cast<const CProgramATTImage*>(lying.data());
    // The count says 1000, but after the 4-byte count the block has room for a single record, so 1
    // is usable and number 2 gives null.
    EXPECT_EQ(lyingTable->usableCount(lying.size()), 1u);
    EXPECT_EQ(lyingTable->GetAttachment(2, lying.size()), nullptr);
}

// Numbers 2 and 3 differ just in case, so the answer 2 shows that the first match wins. A result
// of 0 means not found, which is free for that use because attachments count from one.
TEST(PublishedTablesTest, ObjectNumberMatchesProgIdWithoutCase) {
    const auto area =
        attachmentImage({"First.One", "TolCsv.ActionContent", "tolcsv.actioncontent"}, 3);
    const auto* table = reinterpret_cast<const CProgramATTImage*>(area.data());
    EXPECT_EQ(table->GetObjectNo("tolcsv.actioncontent", area.size()), 2u);
    EXPECT_EQ(table->GetObjectNo("Missing.Module", area.size()), 0u);
    EXPECT_EQ(table->GetObjectNo(nullptr, area.size()), 0u);
    const auto empty = attachmentImage({}, 0);
    EXPECT_EQ(reinterpret_cast<const CProgramATTImage*>(empty.data())
                  ->GetObjectNo("First.One", empty.size()),
              0u);
}

// A table is its head, then the bit entries, then the word entries, and Size covers all three; the
// next table starts right after. The last value of each entry runs from 1 to 5, so a test can tell
// which one was returned.
std::vector<BYTE> devLimitImage() {
    std::vector<BYTE> area;
    const auto addTable = [&](WORD type, std::vector<CDevLimit> bits,
                              std::vector<CDevLimit> words) {
        CDevLimitTbl head{};
        head.Size =
            static_cast<DWORD>(sizeof(head) + (bits.size() + words.size()) * sizeof(CDevLimit));
        std::snprintf(head.Comment, sizeof(head.Comment), "Type %u", type);
        // The rest of the key stays zero from the initialiser, which is why a lookup with 0x10205
        // must miss the table of type 0x0205.
        head.KeyLow = type;
        head.BitCount = static_cast<DWORD>(bits.size());
        head.WordCount = static_cast<DWORD>(words.size());
        append(area, head);
        for (const auto& e : bits) append(area, e);
        for (const auto& e : words) append(area, e);
    };
    addTable(0x0101, {{0x0200, "X", 0, 0x7FF, 0, 1}}, {{0x0C00, "D", 0, 9999, 1, 2}});
    addTable(0x0205, {{0x0400, "M", 0, 0xFFFF, 0, 3}},
             {{0x0A00, "R", 100, 200, 1, 4}, {0x0E00, "W", 1, 2, 1, 5}});
    append(area, CChainRecordHead{8, kChainEndFlag});
    return area;
}

TEST(PublishedTablesTest, DevLimitLookupMatchesClassIgnoringItsLowestBit) {
    const auto area = devLimitImage();
    const CDevLimitTbl* table = FindDevLimitTbl(area.data(), area.size(), 0x0205);
    ASSERT_NE(table, nullptr);
    // 517 is 0x0205 in decimal, which proves that the reader stepped over the first table by its
    // Size.
    EXPECT_STREQ(table->Comment, "Type 517");
    EXPECT_EQ(FindDevLimitTbl(area.data(), area.size(), 0x10205),
              nullptr);  // high key word differs
    EXPECT_EQ(FindDevLimitTbl(area.data(), area.size(), 0x0300), nullptr);

    const CDevLimit* word = FindDevLimitEntry(table, 0, 0x0F45);  // class 0x0F matches 0x0E
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(std::string(word->Name), "W");
    EXPECT_EQ(FindDevLimitEntry(table, 1, 0x0F45), nullptr);  // not among the bit devices
    // The upper byte 0x05 without its lowest bit is 0x04, which is M with attribute 3. The second
    // argument picks the list: 1 for bit devices, 0 for word devices.
    const CDevLimit* bit = FindDevLimitEntry(table, 1, 0x0503);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit->Attribute, 3);
}

TEST(PublishedTablesTest, DevLimitRecordWhoseCountsOverrunItIsNotUsed) {
    auto area = devLimitImage();
    const DWORD hugeCount = 50;
    // The first table now claims 50 word entries while its Size still covers one bit and one word
    // entry, so the lookup must refuse it.
    std::memcpy(area.data() + offsetof(CDevLimitTbl, WordCount), &hugeCount, 4);
    EXPECT_EQ(FindDevLimitTbl(area.data(), area.size(), 0x0101), nullptr);
    // This is a lone end record written by hand: size 8, then the end flag in little-endian order.
    const std::vector<BYTE> empty = {8, 0, 0, 0, 0, 0, 0, 0x80};
    EXPECT_EQ(FindDevLimitTbl(empty.data(), empty.size(), 0x0101), nullptr);
}

TEST(PublishedTablesTest, ActionDeviceHasItsFixedLimit) {
    const CDevLimit* limit = ActionDeviceLimit();
    EXPECT_EQ(limit->Code, 0x4000);
    EXPECT_STREQ(limit->Name, "ACT");
    EXPECT_EQ(limit->Lowest, 0u);
    EXPECT_EQ(limit->Highest, 0xFFFFu);
    EXPECT_EQ(limit->DevType, 1);
    EXPECT_EQ(limit->Attribute, 0);
}

}  // namespace
}  // namespace tolapi
