// Compound reads: records linked into groups (joined while they fit one request behind the group's
// first device, split otherwise), read in one request with each record's own result, and the
// order of devices.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace toleasy_test {
namespace {

using tolapi::CDevSpecification;

class CompoundReadTest : public PlantTest {
protected:
    // Parses the texts into a specification, then passes it through EasyChangeDevSpecDirect, so
    // each test starts from the same prepared form. EXPECT is used because ASSERT needs a function
    // returning void; after a failure the caller still gets s, which was zeroed at the start.
    CDevSpecification spec(const char* node, const char* device, uint16_t kind, uint16_t count) {
        CDevSpecification s{};
        EXPECT_EQ(EasyStrToDevSpec(node, device, kind, 0, count, &s, 0), 0) << device;
        EXPECT_EQ(EasyChangeDevSpecDirect(&s), 0);
        return s;
    }
};

TEST_F(CompoundReadTest, RecordsJoinWhileTheyFitAndSplitOtherwise) {
    CDevSpecification group = spec("PRESS1", "D10", 3, 1);
    const CDevSpecification near = spec("PRESS1", "D12", 3, 2);
    const CDevSpecification far = spec("PRESS1", "D1100", 3, 1);
    const CDevSpecification before = spec("PRESS1", "D5", 3, 1);
    const CDevSpecification otherNode = spec("RELAY2", "0012", 3, 1);
    const CDevSpecification bits = spec("PRESS1", "M12", 1, 1);
    uint32_t offset = 99;
    // D12 starts two words after D10, so its offset is 4 bytes. The group then spans D10 to D13, 4
    // words or 8 bytes, and D11 is covered although no record asks for it.
    ASSERT_EQ(EasyCanLink(&group, &near, &offset), 1);
    EXPECT_EQ(offset, 4u) << "two words after the group's first";
    EXPECT_EQ(group.count, 4);
    EXPECT_EQ(EasyGetDataSize(&group), 8u);
    // D10 to D1100 would span 1091 words.
    EXPECT_EQ(EasyCanLink(&group, &far, &offset), 0) << "beyond one request of 1020 words";
    EXPECT_EQ(EasyCanLink(&group, &before, &offset), 0) << "the group's first device stays";
    EXPECT_EQ(EasyCanLink(&group, &otherNode, &offset), 0);
    EXPECT_EQ(EasyCanLink(&group, &bits, &offset), 0);
    EXPECT_EQ(group.count, 4) << "refused records leave the group as it was";

    CDevSpecification bitGroup = spec("PRESS1", "M10", 1, 1);
    // M12 lies two bits after M10, so the offset is 2; a caller has to know the group's unit
    // before using an offset as a byte position.
    ASSERT_EQ(EasyCanLink(&bitGroup, &bits, &offset), 1);
    EXPECT_EQ(offset, 2u) << "bit units give a bit offset";
}

TEST_F(CompoundReadTest, DevicesOrderByNodeKindAndAddress) {
    const CDevSpecification d10 = spec("PRESS1", "D10", 3, 1);
    const CDevSpecification d20 = spec("PRESS1", "D20", 3, 1);
    const CDevSpecification relay = spec("RELAY2", "0010", 3, 1);
    const CDevSpecification m10 = spec("PRESS1", "M10", 1, 1);
    // The size of the result tells what differs: 1 for addresses on the same node and kind, 2 for
    // another node or kind. The sign gives the order.
    EXPECT_EQ(EasyDevCmp(&d10, &d20), -1);
    EXPECT_EQ(EasyDevCmp(&d20, &d10), 1);
    EXPECT_EQ(EasyDevCmp(&d10, &d10), 0);
    EXPECT_EQ(EasyDevCmp(&d10, &relay), -2);
    // Taking the absolute value leaves the order between D and M open.
    EXPECT_EQ(std::abs(EasyDevCmp(&d10, &m10)), 2);
}

TEST_F(CompoundReadTest, OneReadGivesEveryRecordItsValueAndResult) {
    const uint16_t words[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(WriteDevice16("PRESS1", "D30", words, 6), 0);
    CDevSpecification group = spec("PRESS1", "D30", 3, 1);
    // The first record is a copy taken before linking, so it keeps a count of 1 while group grows
    // to 6 words.
    std::vector<CDevSpecification> records = {group, spec("PRESS1", "D33", 3, 2),
                                              spec("PRESS1", "D35", 3, 1)};
    std::vector<uint32_t> offsets(records.size(), 0);
    // Record 0 is the group's start and keeps offset 0. D33 gets offset 6 and D35 offset 10, in a
    // group of 12 bytes.
    for (size_t i = 1; i < records.size(); ++i)
        ASSERT_EQ(EasyCanLink(&group, &records[i], &offsets[i]), 1);
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(EasyCreateCompoundDeviceM(handle, &group, static_cast<uint32_t>(records.size())), 0);
    for (uint32_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(EasySetCompoundDeviceM(handle, i, &records[i], offsets[i]), 0);
    // The filler differs from the values written, so bytes the read did not fill would show up in
    // the comparison.
    std::vector<uint8_t> buffer(EasyGetDataSize(&group), 0xEE);
    // With 4 as the last argument the result is ready when the call returns, so EasyIsFinishM is
    // asked once and no messages are pumped.
    ASSERT_EQ(EasyReadCompoundDeviceM(handle, buffer.data(), 4), 0);
    uint32_t status = 99;
    ASSERT_NE(EasyIsFinishM(handle, &status), 0);
    EXPECT_EQ(status, 0u);
    for (uint32_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(EasyGetReadCompoundDeviceResultM(handle, i), 0u) << i;
    uint16_t at[3];
    // Offsets count bytes here, so each word is copied out from its position; of the pair at D33
    // just the first word is looked at.
    for (size_t i = 0; i < 3; ++i) std::memcpy(&at[i], buffer.data() + offsets[i], 2);
    EXPECT_EQ(at[0], 10);
    EXPECT_EQ(at[1], 13);
    EXPECT_EQ(at[2], 15);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

TEST_F(CompoundReadTest, QueuedReadFinishesFromTheMessageLoop) {
    const uint16_t word = 606;
    ASSERT_EQ(WriteDevice16("PRESS1", "D40", &word, 1), 0);
    const CDevSpecification group = spec("PRESS1", "D40", 3, 1);
    const uint32_t handle = CreateTollanHandle();
    ASSERT_EQ(EasyCreateCompoundDeviceM(handle, &group, 1), 0);
    ASSERT_EQ(EasySetCompoundDeviceM(handle, 0, &group, 0), 0);
    uint16_t value = 0;
    // With 0 the read is queued, and value is filled while pumpUntil runs the message loop. The
    // variable therefore has to outlive the read.
    ASSERT_EQ(EasyReadCompoundDeviceM(handle, &value, 0), 0);
    uint32_t status = 99;
    EXPECT_TRUE(pumpUntil([&] { return EasyIsFinishM(handle, &status) != 0; }));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(value, 606);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

TEST_F(CompoundReadTest, BcdRecordsComeBackInBinaryAsFromEveryOtherRead) {
    const uint16_t bcd16[2] = {1234, 9999};
    ASSERT_EQ(WriteDevice("PRESS1", "D50", bcd16, 2, 5), 0);
    const uint32_t bcd32[2] = {12345678, 42};
    ASSERT_EQ(WriteDevice("PRESS1", "D60", bcd32, 2, 9), 0);
    uint16_t raw = 0;
    ASSERT_EQ(ReadDevice16("PRESS1", "D50", &raw, 1), 0);
    ASSERT_EQ(raw, 0x1234) << "BCD on the device";

    struct Read {
        uint16_t kind;
        const char* first;
        const char* second;
        uint32_t expected[2];
    };
    // Kinds 5 and 9 must come back as the binary numbers written, while kind 3 on the same words
    // shows the digits as stored, 0x1234. A kind 9 value takes two words, which is why its second
    // record is at D62.
    for (const Read& read : {Read{5, "D50", "D51", {1234, 9999}},
                             Read{9, "D60", "D62", {12345678, 42}}, Read{3, "D50", "D51", {0x1234, 0x9999}}}) {
        CDevSpecification group = spec("PRESS1", read.first, read.kind, 1);
        const CDevSpecification second = spec("PRESS1", read.second, read.kind, 1);
        uint32_t offset = 0;
        ASSERT_EQ(EasyCanLink(&group, &second, &offset), 1) << read.kind;
        const uint32_t handle = CreateTollanHandle();
        ASSERT_EQ(EasyCreateCompoundDeviceM(handle, &group, 2), 0);
        ASSERT_EQ(EasySetCompoundDeviceM(handle, 0, &group, 0), 0);
        ASSERT_EQ(EasySetCompoundDeviceM(handle, 1, &second, offset), 0);
        std::vector<uint8_t> buffer(EasyGetDataSize(&group), 0);
        ASSERT_EQ(EasyReadCompoundDeviceM(handle, buffer.data(), 4), 0);
        uint32_t status = 99;
        ASSERT_NE(EasyIsFinishM(handle, &status), 0);
        ASSERT_EQ(status, 0u);
        // Kind 9 values are 4 bytes wide, the others 2. The zeroed values array lets a 2-byte copy
        // leave the upper half 0 on a little-endian machine.
        const size_t width = read.kind == 9 ? 4 : 2;
        uint32_t values[2] = {0, 0};
        std::memcpy(&values[0], buffer.data(), width);
        std::memcpy(&values[1], buffer.data() + offset, width);
        EXPECT_EQ(values[0], read.expected[0]) << read.kind;
        EXPECT_EQ(values[1], read.expected[1]) << read.kind;
        EXPECT_EQ(DeleteTollanHandle(handle), 0);
    }
}

TEST_F(CompoundReadTest, SpecificationsGiveBackNamesAndKinds) {
    const CDevSpecification dl = spec("PRESS1", "DL20", 6, 3);
    char node[32];
    char device[32];
    ASSERT_EQ(DevSpecToDeviceName(&dl, node, sizeof node, device, sizeof device), 0);
    EXPECT_STREQ(node, "PRESS1");
    EXPECT_STREQ(device, "DL20");
    uint16_t kind = 0;
    uint32_t count = 0;
    ASSERT_EQ(KindPackToAppKind(&dl, &kind, &count, 0xFFFF), 0);
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(count, 3u);
    const CDevSpecification pairOfWords = spec("PRESS1", "D20", 7, 3);
    // A specification made with kind 7 reports kind 6, so callers must go by the returned kind and
    // not the one they passed in.
    ASSERT_EQ(KindPackToAppKind(&pairOfWords, &kind, &count, 2), 0);
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(count, 2u) << "cut to the limit";
}

}  // namespace
}  // namespace toleasy_test
