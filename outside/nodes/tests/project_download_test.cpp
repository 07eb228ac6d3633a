// Project download to a node: the protection question, the password block, the node file frame,
// and what reset and a new connection forget.
#include "node_fixture.h"

namespace outside::nodes::test {
namespace {

// Packs the password into the fixed-size block that the PasswordBlock test at the end takes apart
// again, and keeps just the status of the reply.
NodeStatus sendPassword(NodeClient& client, const std::string& password) {
    return client.request(RequestKind::ProjectPassword, makePasswordBlock(password)).status;
}

// Returns the node's answer as a number: 1 for the node that wants a password, 0 for the one that
// does not. The status check is an EXPECT because ASSERT cannot be used in a function that returns
// a value.
uint32_t protection(NodeClient& client) {
    Reply r = client.request(RequestKind::ProjectProtection, {});
    EXPECT_EQ(r.status, NodeStatus::Ok);
    ByteReader in(r.payload);
    return in.u32();
}

// Walks one connection through locked, unlocked and locked again, using the same frame for number
// 200 throughout, so a change of status comes from the password state and not from the data.
TEST_F(NodeProgramTest, ProtectedNodeTakesTheProjectOnlyAfterTheRightPassword) {
    startProgram();
    NodeClient client = connect(kPress);
    EXPECT_EQ(protection(client), 1u);
    const std::vector<uint8_t> head(156, 0x11);
    const auto frame = makeNodeFileFrame(200, head);
    ASSERT_TRUE(frame);
    EXPECT_EQ(client.request(RequestKind::ProjectDownload, *frame).status, NodeStatus::PasswordRequired);
    // Near misses of "press": empty, other letter case, a trailing blank, one letter short, and a
    // 24-character text that begins with it. The comparison therefore has to cover the whole
    // password and respect case.
    for (const char* wrong : {"", "Press", "press ", "pres", "presspresspresspresspres"})
        EXPECT_EQ(sendPassword(client, wrong), NodeStatus::WrongPassword) << wrong;
    EXPECT_EQ(client.request(RequestKind::ProjectDownload, *frame).status, NodeStatus::PasswordRequired);

    ASSERT_EQ(sendPassword(client, "press"), NodeStatus::Ok);
    ASSERT_EQ(client.request(RequestKind::ProjectDownload, *frame).status, NodeStatus::Ok);
    std::vector<uint8_t> pack(4001);
    // Multiplying by 13 steps through all 256 byte values before repeating, for example index 20
    // gives 260, stored as 4, so shifted or swapped data would not compare equal.
    for (size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(client.request(RequestKind::ProjectDownload, *makeNodeFileFrame(201, pack)).status, NodeStatus::Ok);

    // The read request carries the file's number alone, and the reply holds the image without the
    // frame that wrapped it on the way in.
    ByteWriter number;
    number.u16(201);
    Reply r = client.request(RequestKind::ProjectRead, number.data());
    ASSERT_EQ(r.status, NodeStatus::Ok);
    EXPECT_EQ(r.payload, pack);

    // A damaged frame is refused even after the password.
    auto damaged = *frame;
    // Flips one bit in a copy; the intact frame is still needed for the requests below.
    damaged[70] ^= 1;
    EXPECT_EQ(client.request(RequestKind::ProjectDownload, damaged).status, NodeStatus::BadNodeFile);

    // Another connection must give the password again; a reset forgets it too.
    NodeClient other = connect(kPress);
    EXPECT_EQ(other.request(RequestKind::ProjectDownload, *frame).status, NodeStatus::PasswordRequired);
    ASSERT_EQ(client.request(RequestKind::Reset, {}).status, NodeStatus::Ok);
    EXPECT_EQ(client.request(RequestKind::ProjectDownload, *frame).status, NodeStatus::PasswordRequired);
}

TEST_F(NodeProgramTest, UnprotectedNodeTakesTheProjectAtOnce) {
    startProgram();
    NodeClient client = connect(kRelay);
    EXPECT_EQ(protection(client), 0u);
    ASSERT_EQ(client.request(RequestKind::ProjectDownload, *makeNodeFileFrame(200, {1, 2, 3})).status, NodeStatus::Ok);
    // A malformed password block is a bad request, not a password.
    EXPECT_EQ(client.request(RequestKind::ProjectPassword, {1, 2, 3}).status, NodeStatus::BadPayload);
}

// A frame adds 72 bytes to its image, so the empty image gives 72 and the largest one here, 61439,
// gives 61511. Parsing must return the same number and bytes, and refuse a frame with one changed
// bit or with its last byte cut off.
TEST(NodeFileFrame, RoundTripsAndRejectsDamage) {
    for (size_t length : {0u, 1u, 156u, 61439u}) {
        std::vector<uint8_t> image(length);
        for (size_t i = 0; i < length; ++i) image[i] = static_cast<uint8_t>(i ^ 0x5A);
        auto frame = makeNodeFileFrame(201, image);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->size(), length + 72);
        uint16_t number = 0;
        std::vector<uint8_t> back;
        ASSERT_TRUE(parseNodeFileFrame(frame->data(), frame->size(), number, back)) << length;
        EXPECT_EQ(number, 201);
        EXPECT_EQ(back, image);
        // The positions cover both ends and a place between; byte 58 exists even in the 72-byte
        // frame of an empty image.
        for (size_t at : {size_t(0), size_t(2), size_t(58), frame->size() - 3, frame->size() - 1}) {
            auto damaged = *frame;
            damaged[at] ^= 0x40;
            EXPECT_FALSE(parseNodeFileFrame(damaged.data(), damaged.size(), number, back)) << at;
        }
        EXPECT_FALSE(parseNodeFileFrame(frame->data(), frame->size() - 1, number, back));
    }
    // Too large an image yields no frame at all, which is why callers test the result before using
    // it.
    EXPECT_FALSE(makeNodeFileFrame(200, std::vector<uint8_t>(65000)));
}

// The block has the same size whether the password has 0 or 24 characters, so its size does not
// tell the password's length.
TEST(PasswordBlock, RoundTripsEveryLength) {
    for (const std::string password : {"", "Z", "press", "abcdefghijklmnopqrstuvwx"}) {
        auto block = makePasswordBlock(password);
        ASSERT_EQ(block.size(), kPasswordBlockSize + 1);
        EXPECT_EQ(block.back(), 0);
        auto back = passwordFromBlock(block.data(), block.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, password);
    }
    auto block = makePasswordBlock("ab");
    block[5] = 0x33;  // padding broken
    EXPECT_FALSE(passwordFromBlock(block.data(), block.size()));
}

}  // namespace
}  // namespace outside::nodes::test
