// The filing download action as it runs for a user, with the upload action beside it: the system
// installed by the installer, two nodes of the node program, TOLLAN.EXE started by a client
// handle, a project with upload actions on KX1 and download actions on KX2. Images of every mode
// put into KX1's memories are uploaded by TolFiling into all three forms, downloaded by TolFilingW
// into KX2's backup memory, card and flash memory, and read back from KX2 equal field by field and
// block by block. Failures answer the node's write with their codes.
#include "actions/filing_download/download_action.h"
#include "actions/filing_download/download_parameter.h"
#include "actions/filing_download/download_texts.h"

#include "actions/filing/filing_parameter.h"

#include "action_plant.h"
#include "action_text_device.h"
#include "all_modes_image.h"
#include "image_builder.h"
#include "image_reader.h"

#include "cardkit/cardkit.h"
#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace actions::filing_download::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using actions::testing::LogLine;
using filing::testing::TestImage;

constexpr uint32_t kKx1Ip = 0x0A010001;       // 10.1.0.1, "KX1"
constexpr uint32_t kKx2Ip = 0x0A010002;       // 10.1.0.2, "KX2"
constexpr uint32_t kStrangerIp = 0x0A010009;  // a node neither project nor plant holds
constexpr const char* kKx1Address = "10.1.0.1";
constexpr const char* kKx2Address = "10.1.0.2";
constexpr int16_t kD = 0x1000;                    // "D": 16-bit words
constexpr int16_t kDL = static_cast<int16_t>(0x1680);  // "DL": 32-bit, one item per word
constexpr int16_t kDH = 0x1840;                        // "DH": bit 6, 32-bit items word-swapped
constexpr int16_t kDX = static_cast<int16_t>(0x1AC0);  // "DX": bits 6 and 7

constexpr const char* kPlant = R"([node KX1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 8192

[node KX2]
address = 10.1.0.2
port = 0
type = 16
backup-size = 8192
)";

// An image of every mode with device codes of the node's type (bits 6 and 7 of the code in all
// four combinations) and `dles` DLE headers.
TestImage nodeImage(int dles) {
    using namespace filing::testing;
    TestImage image = allModesImage(dles);
    image.files = {
        file(1, kUnsigned | kModeSendBlockName, kD, 3, 2, 3, -2),
        file(2, kSignedDecimal, kD, 2, 1, 2, -32768),
        file(3, kHexadecimal, kD, 4, 3, 4, -3),
        file(4, kBcd, kD, 3, 1, 3, 0x0097),
        file(5, kModeLongItems | kSignedDecimal, kDL, 3, 2, 3, 2147483645),
        // The device code's bit 6, alone (6) and with bit 7 (8): the forms show 32-bit items
        // with their halves exchanged, the download puts them back.
        file(6, kModeLongItems | kHexadecimal, kDH, 6, 1, 3, -2),
        file(7, kModeLongItems | kUnsigned, kDL, 2, 1, 2, -3),
        file(8, kModeLongItems | kBcd, kDX, 2, 1, 2, 0x12345678),  // one item per word (bit 7)
    };
    for (size_t i = 0; i < image.files.size(); ++i)
        image.files[i].header.Start_adr = static_cast<int16_t>(100 * (i + 1));
    image.folder.File_counts = static_cast<int16_t>(image.files.size());
    return image;
}

struct UploadRow {
    std::string name;
    int16_t source;
    int16_t excel;
};
struct DownloadRow {
    std::string name;
    int16_t target;
    std::string file;
    int16_t kind;
    int16_t online = 0;
};

class DownloadPlantTest : public actions::testing::ActionPlantTest {
protected:
    DownloadPlantTest()
        : ActionPlantTest("filingw", kPlant, FILINGW_PLANT_BIN_DIR, FILINGW_PLANT_TABLES_DIR) {}

    void SetUp() override {
        ActionPlantTest::SetUp();
        if (HasFatalFailure()) return;
        m_folder = home() / "recipes";
        fs::create_directories(m_folder);
    }
    // TolEasy's client of the test program is on this test's server.
    void afterServer() override { EasyTerm(); }
    std::string path(const std::string& name) const { return (home() / name).string(); }

    // A project of both nodes, the upload actions (positions 0..) and the download actions after
    // them, loaded into the server.
    void loadProject(const std::vector<UploadRow>& uploads, const std::vector<DownloadRow>& downloads) {
        std::vector<planbase::CActionDB> actions;
        for (const UploadRow& u : uploads) {
            filing::FilingUploadParameter p;
            p.source = u.source;
            p.folder = m_folder.string();
            p.saveName = u.name;
            p.binary = 1;
            p.csv = 1;
            p.excel = u.excel;
            p.zeroSuppress = 1;
            actions.push_back(actionRow(u.name, "TolFiling.ActionContent",
                                        filing::MakeParameter(boundTolEasy(), p)));
        }
        for (const DownloadRow& d : downloads) {
            FilingDownloadParameter p;
            p.target = d.target;
            p.drive = "/";
            p.folder = m_folder.string();  // without a closing separator
            p.fileName = d.file;
            p.sourceKind = d.kind;
            p.online = d.online;
            actions.push_back(
                actionRow(d.name, "TolFilingW.ActionContent", MakeParameter(boundTolEasy(), p)));
        }
        ActionPlantTest::loadProject(path("filingw.npj"), {{"KX1", kKx1Ip}, {"KX2", kKx2Ip}},
                                     actions);
    }
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename().string().find("___temp") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
    TestImage readBack(const std::string& file) {
        bool ok = false;
        TestImage image = filing::testing::readImage(file, ok);
        EXPECT_TRUE(ok) << file;
        return image;
    }

    fs::path m_folder;
    actions::testing::SharedLogLines m_log{"TolFiling"};
};

TEST_F(DownloadPlantTest, UploadedFormsOfEveryModeComeBackEqualFromTheOtherNode) {
    loadProject({{"up_sram", filing::kSourceSram, 1},
                 {"up_card", filing::kSourceCard, 0},
                 {"up_flash", filing::kSourceFlash, 1}},
                {{"sram_xls", kTargetSram, "up_sram.xls", kSourceWorkbook},
                 {"card_cvg", kTargetCard, "up_card.cvg", kSourceCsvSet},
                 {"flash_bin", kTargetFlash, "up_flash.bin", kSourceBinary},
                 {"online_xls", kTargetCard, "up_flash.xls", kSourceWorkbook, 1}});
    m_log.next();
    // KX1's memories: the backup memory with no DLE header, card file 7 with one, flash file 3
    // with three.
    const TestImage images[3] = {nodeImage(0), nodeImage(1), nodeImage(3)};
    for (int i = 0; i < 3; ++i) filing::testing::writeImage(path("image" + std::to_string(i) + ".bin"), images[i]);
    ASSERT_EQ(CardKitSRAMBinaryChange(path("image0.bin").c_str(), path("sram0.bin").c_str()), 0);
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(EasyBackupDataWriteM(handle, path("sram0.bin").c_str(), "KX1", 1), 0);
    ASSERT_EQ(EasyFileWriteCard("KX1", path("image1.bin").c_str(), "ZF", 7), 0);
    ASSERT_EQ(CardKitFilingWriteFROM(3, kKx1Address, path("image2.bin").c_str(), 0), 0);

    // Upload from KX1 into the three forms.
    ASSERT_EQ(trigger(kKx1Ip, 0, 1), 0) << dump(m_log.next());
    ASSERT_EQ(trigger(kKx1Ip, 1, 7), 0) << dump(m_log.next());
    ASSERT_EQ(trigger(kKx1Ip, 2, 3), 0) << dump(m_log.next());
    m_log.next();
    ASSERT_TRUE(fs::exists(m_folder / "up_sram.xls"));
    ASSERT_TRUE(fs::exists(m_folder / "up_card.cvg"));
    // The card's CSV set shows the 32-bit items of "DH" (bit 6 alone, file 6, hexadecimal) with
    // their halves exchanged; the download below must put them back.
    {
        std::ifstream in(m_folder / "up_card" / "0006.csv", std::ios::binary);
        const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto item = static_cast<uint32_t>(images[1].files[5].blocks[0].items[0]);
        char swapped[16], plain[16];
        std::snprintf(swapped, sizeof swapped, "%X", (item << 16) | (item >> 16));
        std::snprintf(plain, sizeof plain, "%X", item);
        ASSERT_NE(std::string(swapped), std::string(plain));
        EXPECT_NE(csv.find(swapped), std::string::npos) << csv;
        EXPECT_EQ(csv.find(plain), std::string::npos) << csv;
    }

    // Download into KX2: the workbook into its backup memory, the CSV set to card file 11, the
    // image to flash file 4, the other workbook through the server's card write to card file 12.
    EXPECT_EQ(trigger(kKx2Ip, 3, 1), 0) << dump(m_log.next());
    EXPECT_EQ(trigger(kKx2Ip, 4, 11), 0) << dump(m_log.next());
    EXPECT_EQ(trigger(kKx2Ip, 5, 4), 0) << dump(m_log.next());
    EXPECT_EQ(trigger(kKx2Ip, 6, 12), 0) << dump(m_log.next());
    const std::vector<LogLine> lines = m_log.next();
    EXPECT_FALSE(actions::testing::SharedLogLines::has(lines, 4, "")) << dump(lines);
    EXPECT_TRUE(temporaryFiles().empty()) << ::testing::PrintToString(temporaryFiles());
    EXPECT_TRUE(fs::exists(m_folder / "up_flash.bin")) << "a user's image is never removed";

    // Read KX2 back.
    ASSERT_EQ(EasyBackupDataReadM(handle, path("back-sram.bin").c_str(), "KX2", 1, 0), 0);
    DeleteTollanHandle(handle);
    ASSERT_EQ(CardKitSRAMFilingChange(path("back-sram.bin").c_str()), 0);
    filing::testing::expectSameImage(images[0], readBack(path("back-sram.bin")));
    ASSERT_EQ(CardKitFilingReadCard(11, kKx2Address, (home().string() + "/").c_str(), "back-card", ".bin", 0), 0);
    filing::testing::expectSameImage(images[1], readBack(path("back-card.bin")));
    ASSERT_EQ(CardKitFilingReadFROM(4, kKx2Address, path("back-flash.bin").c_str(), 0), 0);
    filing::testing::expectSameImage(images[2], readBack(path("back-flash.bin")));
    ASSERT_EQ(CardKitFilingReadCard(12, kKx2Address, (home().string() + "/").c_str(), "back-online", ".bin", 0), 0);
    filing::testing::expectSameImage(images[2], readBack(path("back-online.bin")));
    // KX1 was never written to.
    EXPECT_NE(CardKitFilingReadCard(11, kKx1Address, (home().string() + "/").c_str(), "kx1", ".bin", 0), 0);
}

TEST_F(DownloadPlantTest, FailuresAnswerTheWriteWithTheirCodes) {
    filing::testing::writeImage((m_folder / "Recipe.bin").string(), nodeImage(1));
    loadProject({}, {{"card", kTargetCard, "Recipe.bin", kSourceBinary},
                     {"flash", kTargetFlash, "Recipe.bin", kSourceBinary},
                     {"missing", kTargetSram, "Other.bin", kSourceBinary}});
    m_log.next();
    struct Case {
        const char* what;
        uint32_t ip;
        int position;
        uint16_t value;
        int result;
        std::string line;
    };
    char unknown[512] = {};
    EasyLoadErrorMessage(kTolEasyNodeNotRegistered, unknown, sizeof unknown);
    const Case cases[] = {
        {"card file 0", kKx2Ip, 0, 0, 9880, "TolFilingW:card: Node = KX2 / File Number Error!"},
        {"card file 9000", kKx2Ip, 0, 9000, 9880, "TolFilingW:card: Node = KX2 / File Number Error!"},
        {"card file -1", kKx2Ip, 0, 0xFFFF, 9880, "TolFilingW:card: Node = KX2 / File Number Error!"},
        {"flash file 65", kKx2Ip, 1, 65, 9880, "TolFilingW:flash: Node = KX2 / File Number Error!"},
        {"a missing image", kKx2Ip, 2, 1, 9877,
         "TolFilingW:missing:" + (m_folder / "Other.bin").string() + " : The file doesn't exist."},
        {"an unknown node", kStrangerIp, 0, 5, kTolEasyNodeNotRegistered,
         std::string("TolFilingW:card:") + unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trigger(c.ip, c.position, c.value), c.result) << c.what;
        const std::vector<LogLine> lines = m_log.next();
        EXPECT_TRUE(actions::testing::SharedLogLines::has(lines, 4, c.line)) << c.what << "\n" << dump(lines);
    }
    // A text written to the action (data kind 12, as a command panel writes "7") is refused
    // before anything is read or written.
    {
        demo::DemoDevice device = actions::testing::actionTextDevice(kKx2Ip, 0xF000);
        EXPECT_EQ(m_client->writeWord(device, uint16_t{'7'}), kResultKindNotSupported);
        const std::vector<LogLine> lines = m_log.next();
        EXPECT_TRUE(actions::testing::SharedLogLines::has(
            lines, 4, "TolFilingW:card:" + downloadTexts().text(kTextKindNotSupported)))
            << dump(lines);
        EXPECT_FALSE(actions::testing::SharedLogLines::has(lines, 64, "download success")) << dump(lines);
    }
    // The node program stopped: the card write's socket text, 9870.
    m_nodes.stop();
    EXPECT_EQ(trigger(kKx2Ip, 0, 7), 9870);
    EXPECT_TRUE(actions::testing::SharedLogLines::has(m_log.next(), 4, "TolFilingW:card:DorERID socket open error."));
    EXPECT_TRUE(fs::exists(m_folder / "Recipe.bin"));
}

// CardKit's own failure codes through TOLLAN.EXE: a CardKit installed in place of the real one
// answers each write with a scripted code, and the module inside the server reports each
// target's text and answers the node's write with its result.
TEST_F(DownloadPlantTest, CardKitCodesReachTheLogWithEachTargetsTexts) {
    const fs::path install = platform::installDir();
    fs::remove(install / "CardKit.DLL");
    fs::copy_file(FILINGW_SCRIPTED_CARDKIT, install / "CardKit.DLL");
    filing::testing::writeImage((m_folder / "Recipe.bin").string(), nodeImage(1));
    loadProject({}, {{"card", kTargetCard, "Recipe.bin", kSourceBinary},
                     {"flash", kTargetFlash, "Recipe.bin", kSourceBinary},
                     {"sram", kTargetSram, "Recipe.bin", kSourceBinary}});
    m_log.next();
    struct Case {
        const char* what;
        int position;
        uint16_t value;
        int32_t code;
        int result;
        std::string line;
    };
    const Case cases[] = {
        {"card, file number (602)", 0, 7, 12, kResultDownloadFailed,
         "TolFilingW:card:Trigger file number error. (CF card: 1-8999, FROM 1-64)"},
        {"card, a code of no text", 0, 7, 0x4D, kResultDownloadFailed,
         "TolFilingW:card: DORERID ERROR No = (0x4D)"},
        {"flash, offline", 1, 4, 13, kResultDownloadFailed,
         "TolFilingW:flash:KX is failed to change to OFFLINE mord."},
        {"backup memory, file open", 2, 1, 100, kResultImageNotMade, "TolFilingW:sram:File open error"},
    };
    for (const Case& c : cases) {
        std::ofstream(install / "scripted-cardkit-code") << c.code;
        EXPECT_EQ(trigger(kKx2Ip, c.position, c.value), c.result) << c.what;
        const std::vector<LogLine> lines = m_log.next();
        EXPECT_TRUE(actions::testing::SharedLogLines::has(lines, 4, c.line)) << c.what << "\n" << dump(lines);
        EXPECT_FALSE(actions::testing::SharedLogLines::has(lines, 64, "download success")) << dump(lines);
    }
    // Code 0: the same actions succeed through the scripted library.
    std::ofstream(install / "scripted-cardkit-code") << 0;
    EXPECT_EQ(trigger(kKx2Ip, 0, 7), 0) << dump(m_log.next());
    EXPECT_TRUE(temporaryFiles().empty()) << ::testing::PrintToString(temporaryFiles());
    EXPECT_TRUE(fs::exists(m_folder / "Recipe.bin"));
}

}  // namespace
}  // namespace actions::filing_download::test
