// Filing files moved between local images and the node program's memory card and flash memory,
// the node found by its IP text through the plant's port map; and the backup-memory wrapper.
#include "cardkit/cardkit.h"

#include "tolnet_fixture.h"

#include <fstream>
#include <iterator>

namespace outside::tolnet::test {
namespace {

namespace fs = std::filesystem;

// The transfer tests put a known image in the home folder, send it to a node's card or flash
// memory, fetch it back under another local name and compare the bytes. Failing calls are gathered
// in a table of codes and checked together. The backup-memory test works on local files alone: it
// wraps an image into a second file, then unwraps that file in place. A file that cannot be opened
// reads here as an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CardKitTransferTest : public TolNetTest {
protected:
    std::string folder() const { return home().string() + "/"; }
    // The zero bytes and the byte above 0x7F would show a transfer that stops at a zero or treats
    // the image as text.
    const std::vector<uint8_t> image{'C', 'V', 'F', 'I', 'L', 'I', 'N', 'G', 1, 0, 0, 0, 0xAB};
};

TEST_F(CardKitTransferTest, CardFileNIsTheOneTheServersCardWriteNamesAndComesBackWhole) {
    put(home() / "up.bin", image);
    ASSERT_EQ(CardKitFilingWriteCard(7, kKx1, folder().c_str(), "up", ".bin", 8500), kCardKitOk);
    // The card is read by path, not through CardKitFilingReadCard, because a write and a read
    // agreeing on a wrong name would otherwise pass. Number 7 must become the five digits 00007.
    nodes::NodeClient client = nodeClient(kKx1);
    std::vector<uint8_t> onCard;
    ASSERT_EQ(client.cardFile(nodes::RequestKind::CardRead, "FILE/ZF00007.BIN", onCard),
              nodes::NodeStatus::Ok);
    EXPECT_EQ(onCard, image);
    // The blank-padded IP text of a 50-character buffer finds the node as well.
    const std::string padded = std::string(kKx1) + std::string(50 - std::strlen(kKx1) - 1, ' ');
    // With its closing zero the padded text fills the 50 bytes: an 11-character address gets 38
    // blanks.
    ASSERT_EQ(CardKitFilingReadCard(7, padded.c_str(), folder().c_str(), "down", ".bin", 0), kCardKitOk);
    EXPECT_EQ(bytesOf(home() / "down.bin"), image);
}

TEST_F(CardKitTransferTest, FlashFilesTravelBothWays) {
    put(home() / "f.bin", image);
    ASSERT_EQ(CardKitFilingWriteFROM(64, kKx2, (home() / "f.bin").c_str(), 0), kCardKitOk);
    ASSERT_EQ(CardKitFilingReadFROM(64, kKx2, (home() / "back.bin").c_str(), 0), kCardKitOk);
    EXPECT_EQ(bytesOf(home() / "back.bin"), image);
}

TEST_F(CardKitTransferTest, FailuresGiveTheirCodesAndLeaveNoLocalFile) {
    put(home() / "big.bin", std::vector<uint8_t>(nodes::kMaxFlashFileBytes + 1, 1));
    struct Case {
        const char* what;
        int32_t code;
        int32_t expected;
    };
    const std::string local = (home() / "out.bin").string();
    // The calls run while this array is built, in row order, so one wrong code does not hide the
    // others.
    const Case cases[] = {
        {"card number 0", CardKitFilingReadCard(0, kKx1, folder().c_str(), "out", ".bin", 0),
         kCardKitNumberOutOfRange},
        {"card number 9000", CardKitFilingReadCard(9000, kKx1, folder().c_str(), "out", ".bin", 0),
         kCardKitNumberOutOfRange},
        {"flash number 65", CardKitFilingReadFROM(65, kKx1, local.c_str(), 0), kCardKitNumberOutOfRange},
        {"no card file", CardKitFilingReadCard(8999, kKx1, folder().c_str(), "out", ".bin", 0),
         kCardKitNoData},
        {"no flash file", CardKitFilingReadFROM(1, kKx1, local.c_str(), 0), kCardKitNoData},
        {"a node outside the plant", CardKitFilingReadFROM(1, "10.9.9.9", local.c_str(), 0),
         kCardKitNoConnection},
        {"too large for flash", CardKitFilingWriteFROM(2, kKx1, (home() / "big.bin").c_str(), 0),
         kCardKitTooLarge},
        {"no local file", CardKitFilingWriteFROM(2, kKx1, (home() / "none.bin").c_str(), 0),
         kCardKitFileOpenError},
        {"a folder as local file", CardKitFilingWriteFROM(2, kKx1, home().c_str(), 0),
         kCardKitFileOpenError},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
    // The card rows name out.bin too, so this one path covers every failed read above.
    EXPECT_FALSE(fs::exists(local));
}

TEST_F(CardKitTransferTest, AStoppedNodeProgramGivesNoConnection) {
    // Other tests reach kKx1, so the missing connection comes from the stopped program here, not
    // from an unknown address as with 10.9.9.9.
    stopNodes();
    EXPECT_EQ(CardKitFilingReadFROM(1, kKx1, (home() / "x.bin").c_str(), 0), kCardKitNoConnection);
}

TEST_F(CardKitTransferTest, TheBackupWrapperRoundTripsAndRefusesWhatDoesNotAddUp) {
    const fs::path imagePath = home() / "image.bin";
    const fs::path sram = home() / "sram.bin";
    put(imagePath, image);
    ASSERT_EQ(CardKitSRAMBinaryChange(imagePath.c_str(), sram.c_str()), kCardKitOk);
    std::vector<uint8_t> memory = bytesOf(sram);
    ASSERT_EQ(memory.size(), 16 + image.size());
    // The data server reads the whole memory: the rest of it follows the wrapped image.
    memory.resize(4096, 0);
    put(sram, memory);
    // The length cannot come from the file size: 4096 bytes have to give back the 13 of the image,
    // not 4080.
    ASSERT_EQ(CardKitSRAMFilingChange(sram.c_str()), kCardKitOk);
    EXPECT_EQ(bytesOf(sram), image);

    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {{"no signature", 0, 'x'},
                          {"length beyond the memory", 11, 0x7F},
                          {"checksum", 12, 0x00},
                          {"an image byte", 16, 0x00}};
    // The unwrapping above left the bare image in this file, so it is wrapped anew before the
    // damage.
    ASSERT_EQ(CardKitSRAMBinaryChange(imagePath.c_str(), sram.c_str()), kCardKitOk);
    const std::vector<uint8_t> good = bytesOf(sram);
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // A byte that already holds the planted value gets the next one, so the copy always
        // differs: a checksum byte of 0x00 becomes 0x01.
        bad[c.offset] = bad[c.offset] == c.value ? static_cast<uint8_t>(c.value + 1) : c.value;
        put(sram, bad);
        EXPECT_EQ(CardKitSRAMFilingChange(sram.c_str()), kCardKitNoData) << c.what;
        EXPECT_EQ(bytesOf(sram), bad) << c.what << ": the file is untouched";
    }
    put(sram, {});
    EXPECT_EQ(CardKitSRAMFilingChange(sram.c_str()), kCardKitNoData) << "an empty memory";
    EXPECT_EQ(CardKitSRAMFilingChange((home() / "none").c_str()), kCardKitFileOpenError);
}

}  // namespace
}  // namespace outside::tolnet::test
