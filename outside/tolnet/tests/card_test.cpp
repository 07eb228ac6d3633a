// Memory-card files over the link: the screen capture saved and copied as the editor asks for it
// (busy answers retried, failing nodes), and logged files copied as the CSV output action asks.
#include "tolnet_fixture.h"

#include <fstream>
#include <iterator>

namespace outside::tolnet::test {
namespace {

// A file that cannot be opened reads as empty, so tests where that matters also check that the
// file exists. Binary mode keeps line ends unchanged for the byte comparison.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Reads the expected bytes with CardRead through a NodeClient, so a copy made by
// MtoMDLE_FileReadCard is compared with a result from another request.
std::vector<uint8_t> cardFile(nodes::NodeClient& client, const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(client.cardFile(nodes::RequestKind::CardRead, path, bytes), nodes::NodeStatus::Ok)
        << path;
    return bytes;
}

TEST_F(TolNetTest, ScreenCaptureIsRetriedAfterBusyAndCopiedToThePc) {
    MtoMSocket* socket = openSocket(kKx1);
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultOk);
    int tries = 0;
    uint32_t result = 0;
    std::vector<uint32_t> errors;
    do {
        result = MtoMDLE_CF_JPEGSave(socket, 0, "VM00001.JPG", 0);
        // The error is read right after each try, since the next call on the socket replaces it.
        // The counter moves on busy answers alone and allows three tries in all. Here two are busy
        // (98) and the third succeeds, which sets the error back to 0.
        errors.push_back(MtoMGetLastError(socket));
    } while (result != kMtoMResultOk && errors.back() == kMtoMErrorCaptureBusy && ++tries < 3);
    ASSERT_EQ(result, kMtoMResultOk);
    EXPECT_EQ(errors, (std::vector<uint32_t>{98, 98, 0}));

    const std::filesystem::path folder = home() / "captures";
    std::filesystem::create_directories(folder);
    const uint32_t request[3] = {0x4D56, 1, 1};
    uint32_t count = 1, info[4] = {};
    // The slash is added here because the call joins folder, name and extension without one.
    ASSERT_EQ(MtoMDLE_FileReadCard(socket, 0, request, &count, info,
                                   (folder.string() + "/").c_str(), "KX120010403020509", ".JPG"),
              kMtoMResultOk);
    EXPECT_EQ(count, 1u);
    nodes::NodeClient client = nodeClient(kKx1);
    const auto onCard = cardFile(client, "CAPTURE/VM00001.JPG");
    EXPECT_EQ(readFile(folder / "KX120010403020509.JPG"), onCard);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"KX120010403020509.JPG"});
    EXPECT_EQ(info[0], 0x4D56u);
    EXPECT_EQ(info[1], 1u);
    EXPECT_EQ(info[2], onCard.size());
    std::vector<nodes::NodeClient::CardFolderEntry> files;
    ASSERT_EQ(client.listCardFolder("CAPTURE", files), nodes::NodeStatus::Ok);
    // A single entry shows that the two busy tries left no file of their own on the card.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(info[3], (uint32_t(files[0].time.date) << 16) | files[0].time.time);
}

TEST_F(TolNetTest, FailedScreenSavesGiveTheNodesResponse) {
    MtoMSocket* socket = openSocket(kKx2);
    ASSERT_NE(socket, nullptr);
    // Repeating does not change this node's answer. The error is the response as sent, the
    // character '4' (52) and not the number 4.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MtoMDLE_CF_JPEGSave(socket, 0, "VM00001.JPG", 0), kMtoMResultNode);
        EXPECT_EQ(MtoMGetLastError(socket), uint32_t('4'));
    }
    // Nothing was saved, so nothing is copied.
    const uint32_t request[3] = {0x4D56, 1, 1};
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint32_t count = 1;
    const std::string target = (home() / "x.JPG").string();
    // The whole path goes in as the name, with folder and extension empty. The null shows that the
    // info words are optional.
    ASSERT_EQ(MtoMDLE_FileReadCard(socket, 0, request, &count, nullptr, "", target.c_str(), ""),
              kMtoMResultOk);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(std::filesystem::exists(target));
    // This refusal arrives as a node status, not as a capture response, so the last error is
    // BadName instead of a character.
    EXPECT_EQ(MtoMDLE_CF_JPEGSave(socket, 0, "../VM00001.JPG", 0), kMtoMResultNode);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::BadName));
}

TEST_F(TolNetTest, LoggedCardFileIsCopiedAsTheCsvActionAsks) {
    // The action's order: create, port, open, read the card, close, free.
    MtoMSocket* socket = CreateMtoMSocket(2);
    ASSERT_NE(socket, nullptr);
    m_sockets.push_back(socket);
    ASSERT_EQ(MtoMSetPortNum(socket, 8000), kMtoMResultOk);
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    nodes::NodeClient client = nodeClient(kKx1);
    const std::filesystem::path folder = home() / "data";
    std::filesystem::create_directories(folder);

    // One copy request and its expected outcome: the card path doubles as the source of the
    // expected bytes and, when null, as the sign that no file may appear.
    struct Case {
        const char* name;
        uint32_t code, number;
        const char* cardPath;  // null: no such file
    };
    // The low byte of a code is the first letter of the file prefix: 0x4C5A is 0x5A 'Z' then 0x4C
    // 'L', as in ZL00007.CSV. The last case finds nothing, so the shared target is gone after the
    // loop; the folder listing at the end relies on that.
    const Case cases[] = {
        {"logging data 7", 0x4C5A, 7, "LOG/ZL00007.CSV"},
        {"logging data 3", 0x4C5A, 3, "LOG/ZL00003.CSV"},
        {"alarm history 1", 0x485A, 1, "ALARM/ZH00001.CSV"},
        {"an empty file is a file", 0x4C5A, 9, "LOG/ZL00009.CSV"},
        {"no file 5", 0x4C5A, 5, nullptr},
        {"trend data", 0x545A, 7, nullptr},
        {"kind text of another language: code 0", 0, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = folder / "ZL00007.CSV";
        // All cases share one target, so a file left by the case before would hide a copy that did
        // not happen.
        std::filesystem::remove(target);
        const uint32_t request[3] = {c.code, c.number, c.number};
        uint32_t count = 0, info[4] = {};
        ASSERT_EQ(MtoMDLE_FileReadCard(socket, 0, request, &count, info, "", target.c_str(), ""),
                  kMtoMResultOk);
        EXPECT_EQ(count, c.cardPath ? 1u : 0u);
        // Needed beside the byte comparison, because a missing file and the empty file 9 both read
        // as no bytes.
        EXPECT_EQ(std::filesystem::exists(target), c.cardPath != nullptr);
        if (c.cardPath) {
            EXPECT_EQ(readFile(target), cardFile(client, c.cardPath));
            EXPECT_EQ(info[1], c.number);
        }
    }
    const uint32_t seven[3] = {0x4C5A, 7, 7};
    uint32_t count = 0, info[4] = {};
    ASSERT_EQ(
        MtoMDLE_FileReadCard(socket, 0, seven, &count, info, "", (folder / "a.csv").c_str(), ""),
        kMtoMResultOk);
    const nodes::DosTime stamped = *nodes::parseDosTime("2026-01-05 10:00:00");
    EXPECT_EQ(info[3], (uint32_t(stamped.date) << 16) | stamped.time);

    // An existing target is replaced whole; one in a missing folder fails and leaves nothing.
    {
        // The long run of x would show in the comparison if old bytes stayed behind the new ones.
        // The inner block closes the stream, and so writes it out, before the copy starts.
        std::ofstream old(folder / "old.csv");
        old << std::string(100000, 'x');
    }
    ASSERT_EQ(
        MtoMDLE_FileReadCard(socket, 0, seven, &count, info, "", (folder / "old.csv").c_str(), ""),
        kMtoMResultOk);
    EXPECT_EQ(readFile(folder / "old.csv"), cardFile(client, "LOG/ZL00007.CSV"));
    EXPECT_EQ(MtoMDLE_FileReadCard(socket, 0, seven, &count, info, "",
                                   (folder / "none" / "a.csv").c_str(), ""),
              kMtoMResultLocalFile);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorLocalFile);
    // The copies before this one set the count to 1, so the 0 comes from the failed call.
    EXPECT_EQ(count, 0u);
    // With name and extension empty the destination is the folder itself, which cannot be replaced
    // by a file. With all three parts empty, as in the next call, the request is refused as a bad
    // parameter.
    EXPECT_EQ(MtoMDLE_FileReadCard(socket, 0, seven, &count, info, folder.c_str(), "", ""),
              kMtoMResultLocalFile);
    EXPECT_EQ(MtoMDLE_FileReadCard(socket, 0, seven, &count, info, "", "", ""),
              kMtoMResultParameter);
    EXPECT_EQ(filesIn(folder),
              (std::vector<std::string>{"a.csv", "old.csv"}));  // no temporary file left

    EXPECT_EQ(CloseMtoM(socket, 0), kMtoMResultOk);
    EXPECT_EQ(FreeMtoMSocket(socket), kMtoMResultOk);
    // The socket is already freed, so the list must not keep its pointer.
    m_sockets.clear();
}

}  // namespace
}  // namespace outside::tolnet::test
