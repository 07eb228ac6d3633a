// The node link: the socket's owner key, the port field, a link without a socket; the seconds and
// frames of the node-communication dialogs; the node file frame and the password block checked by
// the node program's own protocol code.
#include "quillon/node_comm_dialog.h"
#include "quillon/node_file_image.h"
#include "quillon/node_link.h"
#include "quillon/node_symbol_date.h"

#include "tolnet_double.h"

#include "nodes/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

namespace {

using namespace quillon;

// Covers the node link, the dialog's second counter, the node file frame, the password block and
// the symbol date query without a network. A TolNetDouble created ahead of the link takes its
// calls: its records (calls, freed, openedAddresses) are read afterwards, and noSocket, results
// and fileData steer what it answers. Link events are raised by hand through the double's callback
// and land in RecordingLink. Frames and password blocks are given to outside::nodes and must come
// back as they went in.
class RecordingLink : public CMtoMLink {
public:
    // Each entry keeps the event code at index 0, so index 1 is the first argument that came with
    // it.
    void OnEvent(uint32_t event, uint32_t a, uint32_t b) override { events.push_back({event, a, b}); }
    std::vector<std::array<uint32_t, 3>> events;
};

TEST(NodeLinkTest, OwnerFieldHoldsAKeyThatNamesTheLink) {
    quillon_test::TolNetDouble tolnet;
    // Held by pointer so that the test can destroy this link while the double and the second link
    // live on.
    auto first = std::make_unique<RecordingLink>();
    RecordingLink second;
    ASSERT_NE(first->m_pSocket, nullptr);
    // Copied out now because the lookups after the link's destruction still need it.
    const uint32_t key = first->m_pSocket->owner;
    EXPECT_NE(key, 0u);
    EXPECT_NE(key, second.m_pSocket->owner);
    EXPECT_EQ(CMtoMLink::FromOwnerKey(key), first.get());
    // The callback TolNet was given finds the link by the key.
    ASSERT_NE(tolnet.callback, nullptr);
    // Both links share one callback, so the socket's owner key alone decides who receives the
    // event; the second link must stay empty.
    tolnet.callback(first->m_pSocket, kMtoMEventOpened, 7, 0);
    ASSERT_EQ(first->events.size(), 1u);
    EXPECT_EQ(first->events[0][1], 7u);
    EXPECT_TRUE(second.events.empty());

    first->SetPort(5001);
    EXPECT_EQ(first->m_pSocket->port, 5001u);
    EXPECT_EQ(first->Open("10.1.0.1"), 0u);
    EXPECT_EQ(tolnet.openedAddresses, std::vector<std::string>{"10.1.0.1"});
    // The link's own member is gone after the reset, but the socket pointer is still needed to
    // compare with the freed list and to raise the late event.
    MtoMSocket* socket = first->m_pSocket;
    first.reset();
    EXPECT_EQ(tolnet.freed, std::vector<MtoMSocket*>{socket});
    // The destructor has to withdraw the key as well, or the late event would be delivered to a
    // destroyed link.
    EXPECT_EQ(CMtoMLink::FromOwnerKey(key), nullptr);
    // A stale key in a record reaches no link.
    tolnet.callback(socket, kMtoMEventClosed, 0, 0);
}

TEST(NodeLinkTest, WithoutASocketOpenAnswers128AndNothingIsFreed) {
    quillon_test::TolNetDouble tolnet;
    // Set before the link exists, because the constructor is what asks for the socket.
    tolnet.noSocket = true;
    {
        // The inner scope runs the destructor before the freed list is checked.
        CMtoMLink link;
        EXPECT_EQ(link.m_pSocket, nullptr);
        // With a null socket this must do nothing; there is no port field to write to.
        link.SetPort(5001);
        EXPECT_EQ(link.Open("10.1.0.1"), kLinkNoSocket);
    }
    EXPECT_TRUE(tolnet.freed.empty());
    // One entry proves that Open answered by itself and never reached TolNet.
    EXPECT_EQ(tolnet.calls, std::vector<std::string>{"CreateMtoMSocket"});
}

TEST(NodeCommDialogTest, SecondsAndFramesFromTicks) {
    CNodeCommDlg animated;
    animated.StartCount(3057, true);
    EXPECT_EQ(animated.secondsText, "0 Sec.");
    EXPECT_EQ(animated.IconId(), 3057);
    EXPECT_TRUE(animated.TimerRunning());
    // Each tick adds a second and steps through three icons from the start one: ticks 1 to 4 give
    // 3057 + 1, + 2, + 0, + 1.
    const int icons[] = {3058, 3059, 3057, 3058};
    for (int i = 0; i < 4; ++i) {
        animated.OnTimer();
        EXPECT_EQ(animated.IconId(), icons[i]);
    }
    EXPECT_EQ(animated.secondsText, "4 Sec.");
    animated.StopCount();
    // A tick that arrives after the stop must not count, so the text stays at 4.
    animated.OnTimer();
    EXPECT_EQ(animated.secondsText, "4 Sec.");

    CNodeCommDlg byWork;
    // With false the ticks count seconds only; the icon moves when NextFrame is called.
    byWork.StartCount(3054, false);
    byWork.OnTimer();
    byWork.OnTimer();
    EXPECT_EQ(byWork.secondsText, "2 Sec.");
    EXPECT_EQ(byWork.IconId(), 3054);
    byWork.NextFrame();
    EXPECT_EQ(byWork.IconId(), 3055);
}

// Adds little-endian 16-bit words modulo 65536. A last byte without a partner is left out: with
// end 73 the last pair is 70 and 71, and byte 72 is skipped.
uint16_t wordSum(const std::vector<uint8_t>& bytes, size_t end) {
    uint16_t sum = 0;
    for (size_t at = 0; at + 1 < end; at += 2) sum = static_cast<uint16_t>(sum + (bytes[at] | (bytes[at + 1] << 8)));
    return sum;
}

TEST(NodeFileImageTest, GoldenFrames) {
    const uint8_t four[4] = {0x11, 0x22, 0x33, 0x44};
    const std::vector<uint8_t> frame = MakeNodeFileImage(four, 4, kNodeFileHead);
    // 66 bytes come before the image, then 4 of image, 2 of closing pair, 2 of checksum and 2 at
    // the end: 76.
    ASSERT_EQ(frame.size(), 76u);
    const std::vector<uint8_t> head = {1, 0x2E, 24, 0, 0x00, 0x01, 200, 0, 0x00, 0xA0, 0, 0, 0, 0, 0x33, 0x33};
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 16), head);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.data() + 16)), "From Quillon 200");
    const std::vector<uint8_t> tail = {10, 0, 12, 0, 14, 0, 16, 0, 22, 0, 0x1B, '0', 0x1B, '1', 0x1B, '2', 0x1B, '3',
                                       0x11, 0x22, 0x33, 0x44, 0x1B, '$'};
    // From 48: five words up to 57, four escape pairs up to 65, the image at 66 to 69 and the
    // closing pair at 70 and 71.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 48, frame.begin() + 72), tail);
    EXPECT_EQ(frame[74], 0);
    EXPECT_EQ(frame[75], 4);
    EXPECT_EQ(wordSum(frame, 74), 0);  // the checksum word included

    // Bytes 1 to 156 all differ, so a shifted or shortened image cannot compare equal.
    std::vector<uint8_t> fileHead(156);
    std::iota(fileHead.begin(), fileHead.end(), uint8_t{1});
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    struct Case {
        const uint8_t* image;
        uint32_t length;
        uint16_t file;
    };
    const Case cases[] = {{four, 4, kNodeFileHead}, {five, 5, kNodeFilePack}, {fileHead.data(), 156, kNodeFileHead}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> ours = MakeNodeFileImage(c.image, c.length, c.file);
        const std::vector<uint8_t> image(c.image, c.image + c.length);
        // The node program makes the same frame and accepts ours.
        EXPECT_EQ(ours, *outside::nodes::makeNodeFileFrame(c.file, image));
        uint16_t file = 0;
        std::vector<uint8_t> back;
        ASSERT_TRUE(outside::nodes::parseNodeFileFrame(ours.data(), ours.size(), file, back));
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(back, image);
        // The words before the checksum and the checksum sum to 0; with an odd image the byte
        // just before the checksum has no partner and stays out of the sum.
        const size_t at = 68 + c.length;
        const auto stored = static_cast<uint16_t>(ours[at] | (ours[at + 1] << 8));
        // The checksum is added on its own because with 5 image bytes it starts at the odd offset
        // 73, where wordSum would not read it as one word.
        EXPECT_EQ(static_cast<uint16_t>(wordSum(ours, at) + stored), 0);
        if (c.length % 2) {
            std::vector<uint8_t> changed = ours;
            changed[at - 1] ^= 0xFF;  // the unpaired byte does not count
            EXPECT_EQ(wordSum(changed, at), wordSum(ours, at));
        }
    }
    // A broken checksum is refused by the node's check.
    std::vector<uint8_t> broken = MakeNodeFileImage(four, 4, kNodeFileHead);
    // With 4 image bytes this is the 0x1B of the closing pair; it becomes 0x1A, so the words no
    // longer sum to 0 with the stored checksum.
    broken[70] ^= 1;
    uint16_t file = 0;
    std::vector<uint8_t> back;
    EXPECT_FALSE(outside::nodes::parseNodeFileFrame(broken.data(), broken.size(), file, back));
}

TEST(NodeFileImageTest, PasswordBlocksTheNodeReadsBack) {
    const std::string full(24, 'k');
    struct Case {
        std::string typed;
        std::string node;  // what the node reads
    };
    // The last case types 27 characters, of which the block carries the first 24.
    const Case cases[] = {{"", ""}, {"press", "press"}, {full, full}, {full + "xyz", full}};
    for (const Case& c : cases) {
        const auto block = MakePasswordBlock(c.typed);
        // The byte after the 24 masked ones is a plain 0, without the mask.
        EXPECT_EQ(block[24], 0);
        const auto read = outside::nodes::passwordFromBlock(block.data(), block.size());
        ASSERT_TRUE(read.has_value()) << c.typed;
        EXPECT_EQ(*read, c.node);
    }
    const auto empty = MakePasswordBlock("");
    // Padding is a zero byte under the mask, so it shows as the mask itself.
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(empty[i], kPasswordMask);
    const auto press = MakePasswordBlock("press");
    EXPECT_EQ(press[0], 'p' ^ 0xA5);
    EXPECT_EQ(press[5], 0xA5);
    // A full password has no padding byte at all.
    const auto whole = MakePasswordBlock(full);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(whole[i], 'k' ^ 0xA5);
}

TEST(NodeSymbolDateTest, OutcomesOfTheLinkAndTheFile) {
    std::vector<uint8_t> file(20, 0);
    const uint32_t stamp = 0x5A3C1E0F;
    // The stamp fills bytes 10 to 13, so 14 bytes are the shortest file that holds it; the last
    // two cases sit on either side of that.
    std::memcpy(file.data() + 10, &stamp, 4);
    struct Case {
        const char* what;
        std::function<void(quillon_test::TolNetDouble&)> prepare;
        int result;
    };
    const Case cases[] = {
        {"read", [&](auto& t) { t.fileData = file; }, kSymbolDateRead},
        {"no socket", [](auto& t) { t.noSocket = true; }, kSymbolDateNoLink},
        {"open fails", [](auto& t) { t.results["OpenDorERID"] = kMtoMResultLink; }, kSymbolDateNoLink},
        {"no online upload", [](auto& t) { t.results["MtoMDLE_Support"] = kMtoMResultNode; }, kSymbolDateNoUpload},
        {"no file 1", [](auto&) {}, kSymbolDateNoFile},
        {"read fails", [&](auto& t) { t.fileData = file; t.results["MtoMDLE_FileRead"] = kMtoMResultNode; },
         kSymbolDateNoFile},
        {"another file", [&](auto& t) { t.fileData = file; t.fileNumber = 2; }, kSymbolDateNoFile},
        {"another kind", [&](auto& t) { t.fileData = file; t.fileKind = 84; }, kSymbolDateNoFile},
        {"13 bytes", [&](auto& t) { t.fileData.assign(file.begin(), file.begin() + 13); }, kSymbolDateNoFile},
        {"14 bytes", [&](auto& t) { t.fileData.assign(file.begin(), file.begin() + 14); }, kSymbolDateRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quillon_test::TolNetDouble tolnet;
        c.prepare(tolnet);
        platform::DWORD date = 0;
        EXPECT_EQ(GetNodeSymbolDate("10.1.0.1", 5001, &date), c.result);
        // On every failure the caller's date must still be 0.
        EXPECT_EQ(date, c.result == kSymbolDateRead ? stamp : 0u);
        const bool opened = c.result != kSymbolDateNoLink;
        // Once the link has opened it must be closed exactly once, also when a later step fails; a
        // link that never opened is not closed.
        EXPECT_EQ(std::count(tolnet.calls.begin(), tolnet.calls.end(), "CloseMtoM"), opened ? 1 : 0);
        if (tolnet.lastSocket() != nullptr) {
            EXPECT_EQ(tolnet.lastSocket()->port, 5001u);
        }
    }
}

}  // namespace
