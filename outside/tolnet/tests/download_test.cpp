// Project download over the link (protection question, password, node file frames, reset) and
// the node's file 1 with the symbol date, in the order the editor makes these calls.
#include "tolnet_fixture.h"

#include "nodes/protocol.h"

#include <cstring>

namespace outside::tolnet::test {
namespace {

// The first word must be kMtoMProjectFileKind or the calls refuse the request. MtoMDLE_List and
// MtoMDLE_FileWrite do not read the others, which is why kWrite with its 200 also serves for
// sending frame 201.
const uint32_t kList[3] = {83, 8, 8};
const uint32_t kWrite[2] = {83, 200};

// Wraps a predictable image in a node file frame. Bytes rise by 3 from the seed and wrap at 256:
// seed 1 gives 1, 4, 7. Different seeds keep the images of two files apart.
std::vector<uint8_t> frame(uint16_t number, size_t size, uint8_t seed) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(seed + i * 3);
    return *nodes::makeNodeFileFrame(number, image);
}

// Asks the node for the stored file directly, past the socket functions. A refusal gives an empty
// vector, which cannot equal the non-empty images expected here.
std::vector<uint8_t> imageOnNode(nodes::NodeClient& client, uint16_t number) {
    nodes::ByteWriter w;
    w.u16(number);
    nodes::Reply r = client.request(nodes::RequestKind::ProjectRead, w.data());
    return r.status == nodes::NodeStatus::Ok ? r.payload : std::vector<uint8_t>{};
}

uint32_t sendPassword(MtoMSocket* socket, const std::string& password, uint32_t& accepted) {
    const auto block = nodes::makePasswordBlock(password);  // 24 bytes and a zero byte
    return MtoMDLE_Password(socket, 0, block.data(), &accepted);
}

uint32_t writeFile(MtoMSocket* socket, const std::vector<uint8_t>& bytes) {
    return MtoMDLE_FileWrite(socket, 0, kWrite, static_cast<uint32_t>(bytes.size()), bytes.data());
}

TEST_F(TolNetTest, ProtectedNodeTakesTheProjectWithTheRightPasswordOnly) {
    MtoMSocket* socket = openSocket(kKx1);
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(MtoMDLE_Communication(socket, 0), kMtoMResultOk);
    // The fives must turn to 0, which shows that the call writes both optional outputs.
    uint32_t isProtected = 0, second = 5, third = 5;
    ASSERT_EQ(MtoMDLE_List(socket, 0, kList, &isProtected, &second, &third), kMtoMResultOk);
    EXPECT_EQ(isProtected, 1u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(third, 0u);

    const auto head = frame(200, 156, 1);
    const auto pack = frame(201, 4000, 2);
    // The download has been started, so this is the node asking for the password and not the local
    // sequence check.
    EXPECT_EQ(writeFile(socket, head), kMtoMResultNode);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::PasswordRequired));

    uint32_t accepted = 0;
    // An empty password, one that differs in case and one with a letter too many: the match must
    // be exact.
    for (const char* wrong : {"", "Press", "pressx"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(sendPassword(socket, wrong, accepted), kMtoMResultNode);
        EXPECT_EQ(accepted, 1u);
        EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::WrongPassword));
    }
    // Wrong passwords must not have opened the node for writing.
    EXPECT_EQ(writeFile(socket, head), kMtoMResultNode);
    ASSERT_EQ(sendPassword(socket, "press", accepted), kMtoMResultOk);
    EXPECT_EQ(accepted, 0u);
    EXPECT_EQ(MtoMGetLastError(socket), 0u);
    ASSERT_EQ(writeFile(socket, head), kMtoMResultOk);
    ASSERT_EQ(writeFile(socket, pack), kMtoMResultOk);

    // A damaged frame is the node's refusal, not a success.
    auto damaged = pack;
    // Flips one bit inside the image: the image starts at byte 66 of the frame, so this is its
    // byte 34.
    damaged[100] ^= 1;
    EXPECT_EQ(writeFile(socket, damaged), kMtoMResultNode);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::BadNodeFile));

    EXPECT_EQ(MtoMDLE_Reset(socket, 0), kMtoMResultOk);
    // After the reset the download must start again, and the password is asked again.
    EXPECT_EQ(writeFile(socket, head), kMtoMResultSequence);
    ASSERT_EQ(MtoMDLE_Communication(socket, 0), kMtoMResultOk);
    EXPECT_EQ(writeFile(socket, head), kMtoMResultNode);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::PasswordRequired));
    EXPECT_EQ(CloseMtoM(socket, 0), kMtoMResultOk);

    nodes::NodeClient client = nodeClient(kKx1);
    // The node gives back the image without the 66 bytes before it and the 6 after it. For file
    // 201 this also shows that the damaged frame did not replace the good one.
    EXPECT_EQ(imageOnNode(client, 200), std::vector<uint8_t>(head.begin() + 66, head.end() - 6));
    EXPECT_EQ(imageOnNode(client, 201), std::vector<uint8_t>(pack.begin() + 66, pack.end() - 6));
    nodes::Reply identity = client.request(nodes::RequestKind::Identity, {});
    ASSERT_EQ(identity.status, nodes::NodeStatus::Ok);
    nodes::ByteReader id(identity.payload);
    // The fields are read in order just to get to the reset count behind them. Kinds and order
    // must follow the identity payload, or the count is read from the wrong place.
    id.text(64);
    id.text(64);
    id.u16();
    id.text(256);
    id.u8();
    id.u32();
    id.u32();
    id.u32();
    EXPECT_EQ(id.u32(), 1u);  // one reset
}

TEST_F(TolNetTest, NodeWithoutProtectionInformationAnswersListWith54) {
    MtoMSocket* socket = openSocket(kKx2);
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(MtoMDLE_Communication(socket, 0), kMtoMResultOk);
    // The 9 must survive the call: without protection information the output is not written.
    uint32_t isProtected = 9;
    EXPECT_NE(MtoMDLE_List(socket, 0, kList, &isProtected, nullptr, nullptr), kMtoMResultOk);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorNoProtectionInfo);
    EXPECT_EQ(isProtected, 9u);
    // Treated as unprotected, the download goes through without a password.
    const auto head = frame(200, 156, 3);
    EXPECT_EQ(writeFile(socket, head), kMtoMResultOk);
    // A file kind other than 83 is refused before anything is sent, for the list as for the write
    // below.
    const uint32_t other[3] = {84, 8, 8};
    EXPECT_EQ(MtoMDLE_List(socket, 0, other, &isProtected, nullptr, nullptr), kMtoMResultParameter);
    const uint32_t otherWrite[2] = {82, 200};
    EXPECT_EQ(MtoMDLE_FileWrite(socket, 0, otherWrite, uint32_t(head.size()), head.data()),
              kMtoMResultParameter);
    // The length, 2097152, is over kMaxPayload and far beyond the bytes that head holds. The call
    // must refuse it before it copies the image.
    EXPECT_EQ(MtoMDLE_FileWrite(socket, 0, kWrite, 0x200000, head.data()), kMtoMResultParameter);
}

TEST_F(TolNetTest, SymbolDateIsAtByte10OfFile1) {
    MtoMSocket* socket = openSocket(kKx1);
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultOk);
    std::vector<uint8_t> buffer(65535, 0xEE);
    const uint32_t request[3] = {83, 1, 1};
    uint32_t count = 0, answer[4] = {};
    ASSERT_EQ(MtoMDLE_FileRead(socket, 0, request, &count, answer, buffer.data(),
                               uint32_t(buffer.size())),
              kMtoMResultOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(answer[0], 83u);
    EXPECT_EQ(answer[1], 1u);
    EXPECT_EQ(answer[2], nodes::kSymbolFileSize);
    // The answer gives an offset and a size; both together must stay inside the buffer before the
    // date is read from it.
    ASSERT_LE(answer[3] + answer[2], buffer.size());
    uint32_t date = 0;
    // Copied bytewise because offset 10 need not be aligned for a 32-bit read.
    std::memcpy(&date, buffer.data() + answer[3] + 10, sizeof date);
    EXPECT_EQ(date, 0x5A3C1E0Fu);

    // A buffer too small is refused without writing past it.
    std::vector<uint8_t> small(8, 0xEE);
    EXPECT_EQ(
        MtoMDLE_FileRead(socket, 0, request, &count, answer, small.data(), uint32_t(small.size())),
        kMtoMResultBufferTooSmall);
    // The fill value is still there in all 8 bytes, so the size was checked before the copy.
    EXPECT_EQ(small, std::vector<uint8_t>(8, 0xEE));
    // 1000 - 1 is 999, beyond the limit of 64 numbers for one read, so the range is refused
    // without asking the node.
    const uint32_t wide[3] = {83, 1, 1000};
    EXPECT_EQ(MtoMDLE_FileRead(socket, 0, wide, &count, answer, buffer.data(), 65535),
              kMtoMResultParameter);
    // None of the eight numbers exists on the node; each is skipped and the call ends as a success
    // with nothing found.
    const uint32_t later[3] = {83, 2, 9};
    ASSERT_EQ(MtoMDLE_FileRead(socket, 0, later, &count, answer, buffer.data(), 65535),
              kMtoMResultOk);
    EXPECT_EQ(count, 0u);

    // A node without file 1, and one without online upload.
    MtoMSocket* other = openSocket(kKx2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(MtoMDLE_Support(other, 0, "ONLINEUPLOAD "), kMtoMResultNode);
    EXPECT_EQ(MtoMGetLastError(other), uint32_t(nodes::NodeStatus::NotSupported));
    // Reading does not depend on the feature question: after the refusal above, this still
    // succeeds and reports no file.
    ASSERT_EQ(MtoMDLE_FileRead(other, 0, request, &count, answer, buffer.data(), 65535),
              kMtoMResultOk);
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace outside::tolnet::test
