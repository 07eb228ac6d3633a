// The memory card's folders: card paths and logged-file names, file times, folder lists, the
// fetch of a file by kind code and number, the screen save with its busy and failing nodes, the
// online-upload question, the missing protection information and the symbol file.
#include "node_fixture.h"

#include "nodes/card_folders.h"
#include "nodes/sim_node.h"
#include "nodes/state_file.h"

#include <ctime>

namespace outside::nodes::test {
namespace {

using namespace std::chrono_literals;

// A folder is matched in any case and returned in capitals, while the file name keeps its case:
// "Capture/vm00001.jpg" becomes "CAPTURE/vm00001.jpg". Rows with a null canonical are paths that
// must be refused.
TEST(CardPaths, NamesOrOneKnownFolderAndANameOnly) {
    const struct {
        const char* given;
        const char* canonical;
    } cases[] = {
        {"ZL00001.CSV", "ZL00001.CSV"},
        {"log/ZL00001.CSV", "LOG/ZL00001.CSV"},
        {"Capture/vm00001.jpg", "CAPTURE/vm00001.jpg"},
        {"FILE/ZF00002.BIN", "FILE/ZF00002.BIN"},
        {"TREND/a", "TREND/a"},
        {"ALARM/ZH00001.CSV", "ALARM/ZH00001.CSV"},
        {"", nullptr},
        {"/", nullptr},
        {"LOG/", nullptr},
        {"/ZL00001.CSV", nullptr},
        {"OTHER/ZL00001.CSV", nullptr},
        {"LOG/../x", nullptr},
        {"LOG/A/B", nullptr},
        {"LOG/..", nullptr},
        {"../LOG", nullptr},
        {"LOG\\ZL1.CSV", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto path = canonicalCardPath(c.given);
        if (c.canonical == nullptr) {
            EXPECT_FALSE(path.has_value());
        } else {
            // The "-" matches no expected path, so a refused path shows up as a plain mismatch
            // instead of an access to an empty optional.
            EXPECT_EQ(path.value_or("-"), c.canonical);
        }
    }
    std::string folder, name;
    splitCardPath("LOG/ZL00001.CSV", folder, name);
    EXPECT_EQ(folder, "LOG");
    EXPECT_EQ(name, "ZL00001.CSV");
    // The outputs still hold "LOG" and its name from the call above, so this also checks that a
    // path without a folder clears folder.
    splitCardPath("VM00001.JPG", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "VM00001.JPG");
}

// The low byte of a code is the first letter: 0x4C5A holds 0x5A 'Z' and then 0x4C 'L', giving
// "ZL". The lower case letters of 0x6c7a give the same prefix, and "XX" is a valid prefix that
// simply has no folder.
TEST(CardPaths, KindCodesGivePrefixesAndTheirFolders) {
    const struct {
        uint16_t code;
        const char* prefix;
        const char* folder;
    } cases[] = {
        {0x4C5A, "ZL", "LOG"},     {0x545A, "ZT", "TREND"}, {0x535A, "ZS", "TREND"},
        {0x485A, "ZH", "ALARM"},   {0x475A, "ZG", "ALARM"}, {0x415A, "ZA", "ALARM"},
        {0x465A, "ZF", "FILE"},    {0x525A, "ZR", "FILE"},  {0x4D56, "VM", "CAPTURE"},
        {0x5043, "CP", "CAPTURE"}, {0x5858, "XX", ""},      {0x6c7a, "ZL", "LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        auto prefix = prefixOfKindCode(c.code);
        ASSERT_TRUE(prefix.has_value());
        EXPECT_EQ(*prefix, c.prefix);
        EXPECT_EQ(folderOfPrefix(*prefix), c.folder);
    }
    // Each of these has at least one byte that is not a letter: zeros, the digits of 0x3130, or
    // the '/' in 0x4C2F.
    for (uint16_t code : {0x0000, 0x005A, 0x5A00, 0x3130, 0x4C2F})
        EXPECT_FALSE(prefixOfKindCode(code).has_value()) << code;
}

// A number is given only when the name is the prefix, then digits alone, then a dot. 4294967295 is
// the largest that fits in 32 bits, and one more is refused instead of wrapping to 0. An empty
// prefix matches nothing.
TEST(CardPaths, LoggedFileNumbers) {
    const struct {
        const char* name;
        const char* prefix;
        int64_t number;
    } cases[] = {
        {"ZL00007.CSV", "ZL", 7},
        {"zl00007.csv", "ZL", 7},
        {"ZL123456.CSV", "ZL", 123456},
        {"ZL0.X", "ZL", 0},
        {"ZL4294967295.C", "ZL", 4294967295},
        {"ZL4294967296.C", "ZL", -1},
        {"ZL.CSV", "ZL", -1},
        {"ZL00007", "ZL", -1},
        {"ZL0000A.CSV", "ZL", -1},
        {"ZT00007.CSV", "ZL", -1},
        {"Z", "ZL", -1},
        {"ZL1.CSV", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto number = numberOfCardFile(c.name, c.prefix);
        // -1 stands for "no number"; the comparison is made in 64 bits so that it can't coincide
        // with a 32-bit file number.
        EXPECT_EQ(number ? int64_t(*number) : -1, c.number);
    }
    // Numbers are padded to five digits but never cut, so 123456 keeps all six.
    EXPECT_EQ(cardFileName("VM", 1, ".JPG"), "VM00001.JPG");
    EXPECT_EQ(cardFileName("ZL", 123456, ".CSV"), "ZL123456.CSV");
}

// The date packs years since 1980 above bit 9, the month above bit 5 and the day below; the time
// packs hours above bit 11, minutes above bit 5 and seconds halved. So 02:05:09 stores 4 for its
// seconds, and 2107 is the last year because 127 fills the seven year bits.
TEST(CardPaths, DosTimesFromTextAndFromTheClock) {
    const struct {
        const char* text;
        uint16_t date;
        uint16_t time;
    } good[] = {
        {"1980-01-01 00:00:00", 0x0021, 0x0000},
        {"2001-04-03 02:05:09", uint16_t((21 << 9) | (4 << 5) | 3),
         uint16_t((2 << 11) | (5 << 5) | 4)},
        {"2024-02-29 23:59:59", uint16_t((44 << 9) | (2 << 5) | 29),
         uint16_t((23 << 11) | (59 << 5) | 29)},
        {"2107-12-31 12:00:00", uint16_t((127 << 9) | (12 << 5) | 31), uint16_t(12 << 11)},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        auto t = parseDosTime(c.text);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->date, c.date);
        EXPECT_EQ(t->time, c.time);
    }
    // Covers the years just outside the range, days that their month lacks (2023 is no leap year),
    // hour 24, a missing time and text after a complete one.
    for (const char* bad : {"1979-12-31 23:59:59", "2108-01-01 00:00:00", "2023-02-29 00:00:00",
                            "2024-13-01 00:00:00", "2024-04-31 00:00:00", "2024-01-01 24:00:00",
                            "2024-01-01", "2024-01-01 00:00:00 x", "yesterday"})
        EXPECT_FALSE(parseDosTime(bad).has_value()) << bad;

    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 9;
    // A negative value leaves it to mktime to work out whether daylight saving applies.
    local.tm_isdst = -1;
    const int64_t ms = int64_t(std::mktime(&local)) * 1000 + 999;
    // mktime reads the fields as local time, so dosTimeOf must convert to local time as well. The
    // 999 ms are dropped and second 9 goes down to 8, the nearest even one below.
    EXPECT_EQ(dosTimeOf(ms), *parseDosTime("2026-03-04 05:06:08"));
}

TEST(CardReplies, RepliesThatDoNotHoldWhatTheySayAreBadReplies) {
    // The reply is a found flag, the path, the date and time words, the size and then that many
    // bytes. The cases below each break one part of it.
    ByteWriter good;
    good.u32(1);
    good.text("LOG/ZL00001.CSV");
    good.u16(0x21);
    good.u16(0);
    good.u32(3);
    good.bytes("a,b", 3);
    NodeClient::CardFetched fetched;
    ASSERT_EQ(NodeClient::decodeCardFetched(good.data(), fetched), NodeStatus::Ok);
    EXPECT_EQ(fetched.path, "LOG/ZL00001.CSV");
    EXPECT_EQ(fetched.bytes, (std::vector<uint8_t>{'a', ',', 'b'}));
    auto cut = good.data();
    cut.pop_back();  // one byte short of its size
    EXPECT_EQ(NodeClient::decodeCardFetched(cut, fetched), NodeStatus::BadReply);
    // Bytes beyond the announced size are refused too, so the size must match exactly in both
    // directions.
    auto longer = good.data();
    longer.push_back(0);
    EXPECT_EQ(NodeClient::decodeCardFetched(longer, fetched), NodeStatus::BadReply);
    // A lone flag of 2 is refused, while a lone 0 is a whole reply: it says that nothing was
    // found, and no further fields follow.
    EXPECT_EQ(NodeClient::decodeCardFetched({2, 0, 0, 0}, fetched), NodeStatus::BadReply);
    EXPECT_EQ(NodeClient::decodeCardFetched({0, 0, 0, 0}, fetched), NodeStatus::Ok);
    EXPECT_FALSE(fetched.found);

    std::vector<NodeClient::CardFolderEntry> files;
    EXPECT_EQ(NodeClient::decodeCardFolder({0xFF, 0xFF, 0xFF, 0xFF}, files), NodeStatus::BadReply);
    EXPECT_TRUE(files.empty());  // a huge count over an empty list reads nothing
}

// PANEL1 starts with six card files, two of them in the root so that fetches can fall back to it.
// One is given under "log/" but timed under "LOG/", which works because both reach the same
// canonical path. PANEL2 is the node that refuses or fails what PANEL1 supports.
const char* kCardPlant = R"([node PANEL1]
address = 10.2.0.1
type = 16
card-file = LOG/ZL00003.CSV csv 2
card-time = LOG/ZL00003.CSV 2026-01-02 03:04:06
card-file = log/ZL00007.CSV csv 3
card-time = LOG/ZL00007.CSV 2026-01-05 10:00:00
card-file = ZL00004.CSV text root copy
card-file = ALARM/ZH00001.CSV text alarms
card-file = VM00001.JPG text old capture in the root
card-file = FILE/ZF00002.BIN hex 0102
symbol-date = 0x5A3C1E0F
capture-busy = 2

[node PANEL2]
address = 10.2.0.2
type = 16
online-upload = no
protection-info = no
capture-fail = 4
)";

TEST_F(NodeProgramTest, CardFoldersListTheirFilesWithTimes) {
    startProgram(kCardPlant);
    NodeClient client = connect("10.2.0.1");
    std::vector<NodeClient::CardFolderEntry> files;
    ASSERT_EQ(client.listCardFolder("log", files), NodeStatus::Ok);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "ZL00003.CSV");
    EXPECT_EQ(files[0].time, *parseDosTime("2026-01-02 03:04:06"));
    EXPECT_EQ(files[1].name, "ZL00007.CSV");
    EXPECT_EQ(files[1].time, *parseDosTime("2026-01-05 10:00:00"));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "LOG/ZL00007.CSV", bytes), NodeStatus::Ok);
    // The size in the listing must agree with the bytes that a read of the same file returns.
    EXPECT_EQ(bytes.size(), files[1].size);

    ASSERT_EQ(client.listCardFolder("", files), NodeStatus::Ok);  // the root only
    ASSERT_EQ(files.size(), 2u);
    // The entries come in name order: VM00001.JPG is first although the plant gives ZL00004.CSV
    // earlier.
    EXPECT_EQ(files[0].name, "VM00001.JPG");
    EXPECT_EQ(files[1].name, "ZL00004.CSV");
    // A known folder without files is an empty success; only an unknown folder is BadName.
    ASSERT_EQ(client.listCardFolder("TREND", files), NodeStatus::Ok);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(client.listCardFolder("OTHER", files), NodeStatus::BadName);
    EXPECT_EQ(client.listCardFolder("../LOG", files), NodeStatus::BadName);

    // A file written into a folder gets the node's clock as its time.
    std::vector<uint8_t> filing = {1, 2, 3};
    ASSERT_EQ(client.cardFile(RequestKind::CardWrite, "file/ZF00009.BIN", filing), NodeStatus::Ok);
    int64_t nodeMs = 0, programMs = 0;
    ASSERT_EQ(client.clock(nodeMs, programMs), NodeStatus::Ok);
    ASSERT_EQ(client.listCardFolder("FILE", files), NodeStatus::Ok);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].name, "ZF00009.BIN");
    // Only the date is compared, since the clock is asked in a later request and its time of day
    // may have moved on since the write.
    EXPECT_EQ(files[1].time.date, dosTimeOf(nodeMs).date);
    std::vector<NodeClient::CardEntry> all;
    ASSERT_EQ(client.listCard(all), NodeStatus::Ok);
    // The six files of the plant plus the one just written; listCard covers the root and the
    // folders together.
    EXPECT_EQ(all.size(), 7u);
}

// The kind's own folder is searched first and the root only if that has no number in the range.
// LOG holds 3 and 7 and the root holds 4, so 0 to 100 gives 3 from LOG while 4 to 6 gives the
// root's 4.
TEST_F(NodeProgramTest, CardFetchGivesTheLowestNumberOfTheKindInRange) {
    startProgram(kCardPlant);
    NodeClient client = connect("10.2.0.1");
    const struct {
        const char* name;
        uint16_t code;
        uint32_t first, last;
        const char* path;
    } cases[] = {
        {"exact number in its folder", 0x4C5A, 7, 7, "LOG/ZL00007.CSV"},
        {"lowest of a range", 0x4C5A, 0, 100, "LOG/ZL00003.CSV"},
        {"root when its folder has none in range", 0x4C5A, 4, 6, "ZL00004.CSV"},
        {"root when the folder has none", 0x4D56, 1, 1, "VM00001.JPG"},
        {"other folder", 0x485A, 1, 1, "ALARM/ZH00001.CSV"},
        {"filing file", 0x465A, 2, 2, "FILE/ZF00002.BIN"},
        {"no such number", 0x4C5A, 8, 8, nullptr},
        {"first above last", 0x4C5A, 7, 3, nullptr},
        {"no prefix", 0, 1, 1, nullptr},
        {"prefix of no file", 0x545A, 0, 0xFFFFFFFF, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeClient::CardFetched fetched;
        // Finding nothing is not an error: the status stays Ok, even for a code without a prefix
        // or a reversed range, and found is false.
        ASSERT_EQ(client.fetchCard(c.code, c.first, c.last, fetched), NodeStatus::Ok);
        EXPECT_EQ(fetched.found, c.path != nullptr);
        if (c.path) {
            EXPECT_EQ(fetched.path, c.path);
        }
    }
    NodeClient::CardFetched fetched;
    ASSERT_EQ(client.fetchCard(0x4C5A, 3, 3, fetched), NodeStatus::Ok);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(client.cardFile(RequestKind::CardRead, "LOG/ZL00003.CSV", bytes), NodeStatus::Ok);
    EXPECT_EQ(fetched.bytes, bytes);
    EXPECT_EQ(fetched.time, *parseDosTime("2026-01-02 03:04:06"));
    // Three bytes leave room for the code and a single byte more, too little for the two 32-bit
    // numbers that follow it.
    EXPECT_EQ(client.request(RequestKind::CardFetch, {0x5A, 0x4C, 1}).status,
              NodeStatus::BadPayload);
}

// capture-busy = 2 makes the node answer busy twice before it saves. The second round shows that
// the count starts again after a save, and that saving under a name already in use succeeds.
TEST_F(NodeProgramTest, ScreenSaveAnswersBusyThenSavesIntoTheCaptureFolder) {
    startProgram(kCardPlant);
    NodeClient client = connect("10.2.0.1");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        uint32_t response = 0;
        for (int busy = 0; busy < 2; ++busy) {
            ASSERT_EQ(client.jpegSave("VM00001.JPG", response), NodeStatus::Ok);
            EXPECT_EQ(response, kCaptureBusy);
        }
        ASSERT_EQ(client.jpegSave("VM00001.JPG", response), NodeStatus::Ok);
        EXPECT_EQ(response, kCaptureSaved);
    }
    NodeClient::CardFetched fetched;
    ASSERT_EQ(client.fetchCard(0x4D56, 1, 1, fetched), NodeStatus::Ok);
    ASSERT_TRUE(fetched.found);
    EXPECT_EQ(fetched.path, "CAPTURE/VM00001.JPG");  // the capture folder before the root
    ASSERT_GT(fetched.bytes.size(), 4u);
    // The root's VM00001.JPG is plain text, so the JPEG start marker confirms that the bytes too
    // come from the new capture.
    EXPECT_EQ(fetched.bytes[0], 0xFF);
    EXPECT_EQ(fetched.bytes[1], 0xD8);
    uint32_t response = 0;
    // The save takes a bare file name and chooses the folder itself, so a path with a folder is
    // refused.
    EXPECT_EQ(client.jpegSave("CAPTURE/VM00001.JPG", response), NodeStatus::BadName);

    NodeClient failing = connect("10.2.0.2");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(failing.jpegSave("VM00001.JPG", response), NodeStatus::Ok);
        // The plant's capture-fail = 4 comes back as the character '4' (0x34), not the value 4.
        // The request itself still succeeds, so a caller has to look at response as well as the
        // status.
        EXPECT_EQ(response, uint32_t('4'));
    }
    std::vector<NodeClient::CardFolderEntry> files;
    ASSERT_EQ(failing.listCardFolder("CAPTURE", files), NodeStatus::Ok);
    // A failed save must leave no file behind.
    EXPECT_TRUE(files.empty());
}

TEST_F(NodeProgramTest, OnlineUploadProtectionInfoAndSymbolFileFollowThePlant) {
    startProgram(kCardPlant);
    NodeClient panel = connect("10.2.0.1");
    NodeClient other = connect("10.2.0.2");
    // The question is accepted with and without the trailing space.
    EXPECT_EQ(panel.support("ONLINEUPLOAD "), NodeStatus::Ok);
    EXPECT_EQ(panel.support("ONLINEUPLOAD"), NodeStatus::Ok);
    EXPECT_EQ(panel.support("TELEPORT"), NodeStatus::NotSupported);
    EXPECT_EQ(other.support("ONLINEUPLOAD "), NodeStatus::NotSupported);

    EXPECT_EQ(panel.request(RequestKind::ProjectProtection, {}).status, NodeStatus::Ok);
    EXPECT_EQ(other.request(RequestKind::ProjectProtection, {}).status,
              NodeStatus::NoProtectionInfo);

    ByteWriter number;
    number.u16(kSymbolFileNumber);
    Reply symbols = panel.request(RequestKind::ProjectRead, number.data());
    ASSERT_EQ(symbols.status, NodeStatus::Ok);
    // The size must be asserted before the date is read, because the reader below points straight
    // into the payload at kSymbolDateOffset.
    ASSERT_EQ(symbols.payload.size(), kSymbolFileSize);
    ByteReader date(symbols.payload.data() + kSymbolDateOffset, 4);
    EXPECT_EQ(date.u32(), 0x5A3C1E0Fu);
    // PANEL2 has no symbol-date in its plant, and so it has no symbol file.
    EXPECT_EQ(other.request(RequestKind::ProjectRead, number.data()).status,
              NodeStatus::NoSuchFile);
}

// The written file is not in the plant, so after the restart it can only have come from the state
// file.
TEST_F(NodeProgramTest, CardFileTimesSurviveTheStateFile) {
    startProgram(kCardPlant);
    {
        NodeClient client = connect("10.2.0.1");
        std::vector<uint8_t> bytes = {9, 9};
        ASSERT_EQ(client.cardFile(RequestKind::CardWrite, "TREND/ZT00001.CSV", bytes),
                  NodeStatus::Ok);
    }
    ASSERT_EQ(stopProgram(), 0);
    startProgram(kCardPlant);
    NodeClient client = connect("10.2.0.1");
    std::vector<NodeClient::CardFolderEntry> files;
    ASSERT_EQ(client.listCardFolder("TREND", files), NodeStatus::Ok);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(client.listCardFolder("LOG", files), NodeStatus::Ok);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].time, *parseDosTime("2026-01-02 03:04:06"));
}

// Builds a version 1 record by cutting the time out of a freshly saved one, then checks that it
// loads as version 1 and is not accepted as version 2.
TEST(StateFileVersions, AStateWithoutCardTimesStillLoads) {
    PlantConfig plant;
    std::string error;
    ASSERT_TRUE(
        readPlantText("[node A]\naddress = 10.0.0.1\ntype = 16\n"
                      "card-file = LOG/ZL00001.CSV text marker-bytes\n",
                      plant, error))
        << error;
    laddertab::ControllerTable table;
    ASSERT_TRUE(laddertab::readTableFile(std::filesystem::path(NODES_TABLES_DIR) / "UC16.TBL",
                                         table, error));
    auto node = SimNode::create(plant.nodes[0], table, {}, error);
    ASSERT_TRUE(node) << error;
    ByteWriter saved;
    node->saveState(saved);
    // Version 1 had no time after each card file's bytes.
    std::vector<uint8_t> old = saved.data();
    // The file's text is stored unchanged in the saved state, so searching for it finds the record
    // without knowing the layout in front of it.
    const std::string marker = "marker-bytes";
    auto at = std::search(old.begin(), old.end(), marker.begin(), marker.end());
    ASSERT_NE(at, old.end());
    at += static_cast<std::ptrdiff_t>(marker.size());
    // at now points just past the file's bytes, where the date and time words take two bytes each.
    old.erase(at, at + 4);

    auto fresh = SimNode::create(plant.nodes[0], table, {}, error);
    ByteReader in(old.data(), old.size());
    // loadState expects the name to be consumed already, just as readStateFile does before it
    // picks the node.
    ASSERT_EQ(in.text(64).value_or(""), "A");
    ASSERT_TRUE(fresh->loadState(in, 1, error)) << error;
    // Loading must use up exactly the shortened record; reading a time that isn't there would fail
    // or leave the reader out of step.
    EXPECT_TRUE(in.done());
    std::vector<uint8_t> reply;
    ByteWriter name;
    name.text("LOG/ZL00001.CSV");
    ASSERT_EQ(fresh->handle(1, RequestKind::CardRead, name.data(), 0, reply), NodeStatus::Ok);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), marker);

    // The same bytes read as version 2 are cut short.
    auto strict = SimNode::create(plant.nodes[0], table, {}, error);
    ByteReader again(old.data(), old.size());
    again.text(64);
    // Either outcome counts as a refusal: loadState fails, or it returns with bytes left over,
    // which readStateFile reports as trailing bytes.
    EXPECT_FALSE(strict->loadState(again, 2, error) && again.done());
}

}  // namespace
}  // namespace outside::nodes::test
