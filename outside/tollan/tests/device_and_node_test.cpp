// Device reads and writes of two nodes through balls, node search, node properties, backup memory
// block by block, and a node program that ended: node errors, never a hang.
#include "server_fixture.h"

namespace tollan_test {
namespace {

// Builds request balls byte by byte, throws them at the server and compares fields at fixed
// offsets of the answer. Two results are kept apart: throwResult tells whether the ball came back
// at all, answerCode what became of the request, so a refused access still has throwResult 0. The
// device tests share the spec helpers of the fixture; the last test ends the node program and
// starts it again under the same server.
class DeviceAndNodeTest : public TollanServerTest {};

TEST_F(DeviceAndNodeTest, WritesAndReadsBackDevicesOfTwoNodes) {
    struct Case {
        uint32_t ip;
        uint16_t type;
        const char* text;
        uint8_t unit;
        Bytes data;
    };
    const Case cases[] = {
        {kPressIp, 16, "D100", 1, {0x34, 0x12, 0x78, 0x56}},  // two 16-bit words
        {kPressIp, 16, "M5", 0, {0x05, 0x00}},                // bits 1, 0, 1
        {kRelayIp, 77, "0010", 1, {0xCD, 0xAB}},              // the other node's area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A bit count cannot be had from the byte count, since three bits travel in two bytes
        // here, so it is fixed at 3. Words follow from the data: 4 bytes give 4 / 2 = 2.
        const uint16_t count = c.unit == 0 ? 3 : static_cast<uint16_t>(c.data.size() / 2);
        const tolapi::CDevSpecification spec = device(c.ip, c.type, c.text, c.unit, count);
        const Answer written = writeDevices(spec, c.data);
        ASSERT_EQ(written.throwResult, 0);
        EXPECT_EQ(written.answerCode, 0u);
        const Answer read = readDevices(spec);
        ASSERT_EQ(read.throwResult, 0);
        ASSERT_EQ(read.answerCode, 0u);
        // The length leaves out the 24 bytes in front, so the data starts at 24 + 68 = 92; for
        // D100 it is 68 + 4 = 72.
        EXPECT_EQ(read.u32(24), 68 + c.data.size());
        EXPECT_EQ(Bytes(read.ball.begin() + 92, read.ball.begin() + 92 + c.data.size()), c.data);
    }
}

TEST_F(DeviceAndNodeTest, CompoundEntriesGetTheirOwnResults) {
    const tolapi::CDevSpecification main = device(kPressIp, 16, "D10", 1, 1);
    tolapi::CDevSpecification good = device(kRelayIp, 77, "0001", 1, 2);
    tolapi::CDevSpecification absent = device(kAbsentIp, 16, "D1", 1, 1);
    // Entries start at 92 and take 40 bytes each: the specification, the caller's value at +32 and
    // the result at +36. The second one therefore starts at 132, and the results lie at 128 and
    // 168.
    BallBytes ball(5, 92 + 80 + 2, 68 + 80);
    ball.raw(56, &main, sizeof main).u32(88, 2);
    ball.raw(92, &good, sizeof good).u32(92 + 32, 77);
    ball.raw(132, &absent, sizeof absent);
    const Answer answer = throwBall(ball);
    ASSERT_EQ(answer.throwResult, 0);
    // The failed second entry does not fail the ball: its code stands in its own result field.
    EXPECT_EQ(answer.answerCode, 0u);
    EXPECT_EQ(answer.u32(128), 0u);
    EXPECT_EQ(answer.u32(124), 77u) << "the caller's value is kept";
    EXPECT_EQ(answer.u32(168), 9470u) << "a node of no plant";
    // Only two data bytes are counted, the size of main's single word, although the good entry
    // names two words.
    EXPECT_EQ(answer.u32(24), 68u + 80 + 2);
}

TEST_F(DeviceAndNodeTest, RefusedAccessesGiveTheNodesReason) {
    struct Case {
        tolapi::CDevSpecification spec;
        uint32_t code;
    };
    tolapi::CDevSpecification beyond = device(kPressIp, 16, "D9999", 1, 2);  // D10000 is none
    tolapi::CDevSpecification zero = device(kPressIp, 16, "D1", 1, 0);
    tolapi::CDevSpecification absent = device(kAbsentIp, 16, "D1", 1, 1);
    for (const Case& c : {Case{beyond, 9511}, Case{zero, 9459}, Case{absent, 9470}}) {
        const Answer answer = readDevices(c.spec);
        ASSERT_EQ(answer.throwResult, 0);
        EXPECT_EQ(answer.answerCode, c.code);
    }
}

TEST_F(DeviceAndNodeTest, SearchListsThePlantsNodesThatAnswer) {
    // The node count is at 40 and the entries follow from 44 in steps of 12 bytes: the answering
    // flag first, the address at +8. The second node thus has its flag at 56 and its address at
    // 64.
    const Answer answer = throwBall(BallBytes(13, 7213 + 24, 16));
    ASSERT_EQ(answer.throwResult, 0);
    ASSERT_EQ(answer.answerCode, 0u);
    EXPECT_EQ(answer.u32(32), 2u);
    ASSERT_EQ(answer.u32(40), 2u);
    EXPECT_EQ(answer.u32(44), 1u);
    EXPECT_EQ(answer.u32(52), kPressIp);
    EXPECT_EQ(answer.u32(56), 1u);
    EXPECT_EQ(answer.u32(64), kRelayIp);
}

TEST_F(DeviceAndNodeTest, NodePropertyAndIsReportTheLiveNode) {
    const Answer property = throwBall(BallBytes(7, 272 + 24, 16).u32(32, kRelayIp));
    ASSERT_EQ(property.answerCode, 0u);
    EXPECT_EQ(property.u32(40), 1u);
    EXPECT_EQ(property.u32(44), 77u);
    EXPECT_EQ(property.u32(48), 64u);
    const Answer is = throwBall(BallBytes(20, 80, 56).u32(32, kPressIp).u32(36, 44).u32(44, 1));
    ASSERT_EQ(is.answerCode, 0u);
    EXPECT_EQ(is.u32(48), 1u);
    EXPECT_EQ(is.u32(52), 16u);
    const Answer otherKind = throwBall(BallBytes(20, 80, 56).u32(32, kPressIp).u32(44, 2));
    EXPECT_EQ(otherKind.answerCode, 9373u);
}

TEST_F(DeviceAndNodeTest, BackupMemoryIsWrittenAndReadBlockByBlock) {
    Bytes file(5000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 5);
    for (uint32_t block = 0; block < 2; ++block) {
        // The file of 5000 bytes splits into 4096 + 904.
        const uint32_t bytes = block == 0 ? 4096 : 904;
        BallBytes ball(19, 60 + bytes, 36 + bytes);
        ball.u32(32, kPressIp).u32(36, 24 + bytes).u32(44, block).u16(48, 82);
        // Offset 50 is 1 while another block follows and 0 on the last one; offset 56 carries the
        // size of the whole file in both blocks.
        ball.u16(50, block == 0 ? 1 : 0).u32(52, bytes).u32(56, 5000);
        ball.raw(60, file.data() + block * 4096, bytes);
        const Answer answer = throwBall(ball);
        ASSERT_EQ(answer.throwResult, 0);
        ASSERT_EQ(answer.answerCode, 0u) << "block " << block;
    }
    Bytes read;
    // The loop ends on the answer's own flag at offset 50. 6000 bytes need two blocks, 4096 +
    // 1904, and the assertion below stops a server that never clears the flag.
    for (uint32_t block = 0;; ++block) {
        BallBytes ball(12, 4128 + 24, 32);
        ball.u32(32, kPressIp).u32(36, 20).u32(44, block).u16(48, 82).u16(50, 1).u16(52, 4096);
        const Answer answer = throwBall(ball);
        ASSERT_EQ(answer.answerCode, 0u);
        const uint16_t length = answer.u16(54);
        read.insert(read.end(), answer.ball.begin() + 56, answer.ball.begin() + 56 + length);
        if (answer.u16(50) == 0) break;
        ASSERT_LT(block, 2u) << "the backup memory has 6000 bytes";
    }
    ASSERT_EQ(read.size(), 6000u);
    // Reading returns the whole memory, not just what was written, so the comparison covers the
    // first 5000 bytes.
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 5000), file);

    BallBytes tooLarge(19, 60 + 16, 36 + 16);
    // Even counted in blocks of 16 bytes, block 4 starts at 4 * 16 = 64, just past the last byte.
    tooLarge.u32(32, kRelayIp).u32(44, 4).u32(52, 16).u32(56, 16);
    EXPECT_EQ(throwBall(tooLarge).answerCode, 9359u) << "beyond the node's 64 bytes";
}

TEST_F(DeviceAndNodeTest, EndedNodeProgramGivesNodeErrorsNotHangs) {
    const tolapi::CDevSpecification spec = device(kPressIp, 16, "D1", 1, 1);
    // A good read first shows that the later error comes from the ended program and not from the
    // device.
    ASSERT_EQ(readDevices(spec).answerCode, 0u);
    m_nodes.kill();
    const auto start = std::chrono::steady_clock::now();
    const Answer read = readDevices(spec);
    ASSERT_EQ(read.throwResult, 0);
    EXPECT_EQ(read.answerCode, 9506u);
    const Answer search = throwBall(BallBytes(13, 7213 + 24, 16));
    // The nodes stay listed because they belong to the plant; just their answering flags fall to
    // 0.
    EXPECT_EQ(search.u32(40), 2u);
    EXPECT_EQ(search.u32(44), 0u);
    EXPECT_EQ(search.u32(56), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The nodes come back on other ports: the server follows the port map written again.
    startNodes();
    EXPECT_EQ(readDevices(spec).answerCode, 0u);
}

}  // namespace
}  // namespace tollan_test
