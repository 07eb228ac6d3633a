// Backup memory blocks, memory-card files (logged CSV, screen capture JPEG) and flash files over
// the protocol.
#include "node_fixture.h"

namespace outside::nodes::test {
namespace {

// Exercises a node's byte-oriented stores through NodeClient: backup memory, logged data, card
// files and flash files. Most checks write recognisable bytes, read them back, and then confirm
// that bad offsets, sizes, names or numbers get their specific status. The expected contents come
// from the PRESS1 section of kTestPlant, so a change there has to be matched here. Test data is
// built from a seed with each byte 7 higher than the one before, which makes shifted or swapped
// blocks visible.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // The cast keeps the low byte, so the sequence wraps: seed 244 gives 244, 251, 2. As 7 is odd,
    // it repeats only after 256 bytes.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// Checks only the start and end markers of a JPEG, not that the picture decodes. The size test
// comes first because the last two bytes are indexed from the end.
bool looksLikeJpeg(const std::vector<uint8_t>& b) {
    return b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8 && b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
}

TEST_F(NodeProgramTest, BackupMemoryBlocksReadBackAndStayInBounds) {
    startProgram();
    NodeClient client = connect(kPress);  // backup-size 1024
    std::vector<uint8_t> out;
    // Reading the full configured size in one block shows both that 1024 bytes are reachable and
    // that unwritten memory is zero.
    ASSERT_EQ(client.readBackup(0, 1024, out), NodeStatus::Ok);
    EXPECT_EQ(out, std::vector<uint8_t>(1024, 0));
    // Blocks at the start, in the middle and ending at the last byte.
    const struct { uint32_t offset; size_t length; } blocks[] = {{0, 100}, {500, 24}, {1000, 24}};
    for (const auto& b : blocks)
        ASSERT_EQ(client.writeBackup(b.offset, pattern(b.length, static_cast<uint8_t>(b.offset))), NodeStatus::Ok);
    // Reading starts only after the last write, so a block that spilled into another one would be
    // noticed.
    for (const auto& b : blocks) {
        ASSERT_EQ(client.readBackup(b.offset, static_cast<uint32_t>(b.length), out), NodeStatus::Ok);
        EXPECT_EQ(out, pattern(b.length, static_cast<uint8_t>(b.offset))) << b.offset;
    }
    // 1000 + 25 passes the end by one byte. 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so a bounds
    // check on that sum alone would let it through.
    const struct { const char* name; uint32_t offset; uint32_t length; NodeStatus expected; } refused[] = {
        {"one byte past the end", 1000, 25, NodeStatus::OutOfRange},
        {"offset at the end", 1024, 1, NodeStatus::OutOfRange},
        {"offset plus length wraps", 0xFFFFFFF0u, 32, NodeStatus::OutOfRange},
        {"empty block", 0, 0, NodeStatus::BadCount},
        {"block above 64 KiB", 0, kMaxBackupBlock + 1, NodeStatus::BadCount},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(client.readBackup(r.offset, r.length, out), r.expected);
        EXPECT_EQ(client.writeBackup(r.offset, std::vector<uint8_t>(r.length, 1)), r.expected);
    }
    // The refused 25-byte write began at this same offset; none of it may have been stored, not
    // even the 24 bytes that would have fitted.
    ASSERT_EQ(client.readBackup(1000, 24, out), NodeStatus::Ok);
    EXPECT_EQ(out, pattern(24, static_cast<uint8_t>(1000)));
}

TEST_F(NodeProgramTest, LoggedDataOfEachKindReadsAsItsCsvTextInPieces) {
    startProgram();
    NodeClient client = connect(kPress);  // logging 3, sampling 2, alarm-log 1 rows
    // Joins the pieces of one kind into its full text. total is the length of the whole text, not
    // of the piece, which is why it can end the loop and check the result.
    const auto whole = [&](uint16_t kind) {
        std::string text;
        uint32_t total = 0;
        std::vector<uint8_t> piece;
        // Pieces of 16 bytes, as a reader that goes block by block.
        for (uint32_t offset = 0;; offset += 16) {
            EXPECT_EQ(client.readLogged(kind, offset, 16, piece, total), NodeStatus::Ok);
            text.append(piece.begin(), piece.end());
            // A short piece marks the end, and so does an empty one for a kind without data. The
            // second condition covers a length that is a multiple of 16, where asking again would
            // start at the very end.
            if (piece.size() < 16 || offset + 16 >= total) break;
        }
        EXPECT_EQ(text.size(), total);
        return text;
    };
    // The row counts follow the plant: logging 3 gives three rows here, sampling 2 gives two, and
    // alarm-log 1 gives one.
    EXPECT_EQ(whole(2), "No.,Date,Time,D100,D101\r\n"
                        "1,2026/12/01,08:00:00,2000,0\r\n"
                        "2,2026/12/01,08:00:10,2001,3\r\n"
                        "3,2026/12/01,08:00:20,2002,6\r\n");
    EXPECT_EQ(whole(4), "Item,No.,Date,Time,Value\r\n"
                        "D100,1,2026/12/01,08:00:00,400\r\n"
                        "D101,2,2026/12/01,08:00:10,401\r\n");
    EXPECT_EQ(whole(7), "Alarm log\r\nNode,PRESS1\r\nNo.,Date,Time,Alarm No.,State\r\n"
                        "1,2026/12/01,08:00:00,1,ON\r\n");
    // An empty kind still answers Ok with a total of 0, unlike kind 8 below, which is refused as
    // not supported.
    EXPECT_EQ(whole(3), "") << "a kind the plant gives no data has none";

    std::vector<uint8_t> out;
    uint32_t total = 0;
    EXPECT_EQ(client.readLogged(1, 0, 16, out, total), NodeStatus::NotSupported)
        << "kind 1 is the backup memory itself";
    EXPECT_EQ(client.readLogged(8, 0, 16, out, total), NodeStatus::NotSupported);
    EXPECT_EQ(client.readLogged(2, 10000, 16, out, total), NodeStatus::OutOfRange);
    EXPECT_EQ(client.readLogged(2, 0, kMaxBackupBlock + 1, out, total), NodeStatus::BadCount);
}

TEST_F(NodeProgramTest, CardFilesAreListedReadWrittenAndDeleted) {
    startProgram();
    NodeClient client = connect(kPress);
    std::vector<NodeClient::CardEntry> list;
    ASSERT_EQ(client.listCard(list), NodeStatus::Ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "LOG00001.CSV");
    EXPECT_EQ(list[1].name, "VM00001.JPG");

    std::vector<uint8_t> bytes;
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "VM00001.JPG", bytes), NodeStatus::Ok);
    EXPECT_TRUE(looksLikeJpeg(bytes));
    EXPECT_EQ(bytes.size(), list[1].size);
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "log00001.csv", bytes), NodeStatus::Ok);  // any case
    const std::string csv(bytes.begin(), bytes.end());
    EXPECT_EQ(csv.rfind("No.,Date,Time,D100,D101\r\n", 0), 0u);
    // The plant asks for five rows, and the header line makes six line ends.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);

    // The node saves its screen to the card under the name given.
    ASSERT_EQ(client.cardFile(RequestKind::CardCapture, "VM00002.JPG", bytes), NodeStatus::Ok);
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "VM00002.JPG", bytes), NodeStatus::Ok);
    EXPECT_TRUE(looksLikeJpeg(bytes));

    std::vector<uint8_t> filing = pattern(3000, 1);
    // The last argument of cardFile() works both ways: it supplies the contents for a write and
    // receives them for a read.
    ASSERT_EQ(client.cardFile(RequestKind::CardWrite, "ZF00001.BIN", filing), NodeStatus::Ok);
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "ZF00001.BIN", bytes), NodeStatus::Ok);
    EXPECT_EQ(bytes, filing);
    ASSERT_EQ(client.cardFile(RequestKind::CardDelete, "ZF00001.BIN", bytes), NodeStatus::Ok);
    EXPECT_EQ(client.cardFile(RequestKind::CardRead, "ZF00001.BIN", bytes), NodeStatus::NoSuchFile);
    EXPECT_EQ(client.cardFile(RequestKind::CardDelete, "ZF00001.BIN", bytes), NodeStatus::NoSuchFile);
    ASSERT_EQ(client.listCard(list), NodeStatus::Ok);
    // The two files from the plant plus the captured VM00002.JPG; the deleted file is no longer
    // counted.
    EXPECT_EQ(list.size(), 3u);

    // Names with a path separator, dot names, the empty name and a name with spaces are refused
    // for reading as well as writing.
    for (const char* name : {"../x", "a/b", "", ".", "..", "NAME WITH SPACE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(client.cardFile(RequestKind::CardWrite, name, filing), NodeStatus::BadName);
        EXPECT_EQ(client.cardFile(RequestKind::CardRead, name, bytes), NodeStatus::BadName);
    }
}

TEST_F(NodeProgramTest, FlashFilesByNumber) {
    startProgram();
    NodeClient client = connect(kPress);
    // Flash requests are put together by hand: a 16-bit file number, followed by the contents when
    // writing. The reply to a read holds the contents alone.
    ByteWriter number;
    number.u16(1);
    Reply r = client.request(RequestKind::FlashRead, number.data());
    ASSERT_EQ(r.status, NodeStatus::Ok);
    EXPECT_EQ(std::string(r.payload.begin(), r.payload.end()), "recipe A");

    ByteWriter write;
    write.u16(64);
    write.bytes("xyz", 3);
    ASSERT_EQ(client.request(RequestKind::FlashWrite, write.data()).status, NodeStatus::Ok);
    ByteWriter read64;
    read64.u16(64);
    r = client.request(RequestKind::FlashRead, read64.data());
    ASSERT_EQ(r.status, NodeStatus::Ok);
    EXPECT_EQ(std::string(r.payload.begin(), r.payload.end()), "xyz");

    // 64 was accepted above, so these are the first numbers outside the range 1 to 64 on either
    // side.
    for (uint16_t bad : {0, 65}) {
        ByteWriter w;
        w.u16(bad);
        EXPECT_EQ(client.request(RequestKind::FlashRead, w.data()).status, NodeStatus::OutOfRange) << bad;
    }
    // Number 2 is in range but was never filled, so it is a missing file rather than a range
    // error.
    ByteWriter missing;
    missing.u16(2);
    EXPECT_EQ(client.request(RequestKind::FlashRead, missing.data()).status, NodeStatus::NoSuchFile);
    ByteWriter big;
    big.u16(3);
    // The two number bytes do not count towards the file size, so this is exactly one byte too
    // many.
    big.data().resize(2 + kMaxFlashFileBytes + 1);
    EXPECT_EQ(client.request(RequestKind::FlashWrite, big.data()).status, NodeStatus::TooLarge);
}

}  // namespace
}  // namespace outside::nodes::test
