// The filing upload action as it runs for a user: the system installed by the installer, the node
// program on a plant, TOLLAN.EXE started by a client handle, a project with filing actions loaded,
// and a node's write of a file number to an action's device. The node's backup memory is filled
// by a backup write through the server, its card file by the server's card write and its flash
// file by CardKit; the module uploads through the real TolEasy and CardKit. The files it leaves
// and the lines it logs in the shared log are what the tests look at.
#include "actions/filing/csv_header.h"
#include "actions/filing/filing_action.h"
#include "actions/filing/filing_parameter.h"
#include "actions/filing/filing_texts.h"

#include "action_plant.h"
#include "action_text_device.h"
#include "image_builder.h"

#include "cardkit/cardkit.h"
#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace actions::filing::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using actions::testing::LogLine;

constexpr uint32_t kKx1Ip = 0x0A010001;       // 10.1.0.1, in the project as "KX1"
constexpr uint32_t kStrangerIp = 0x0A010009;  // 10.1.0.9, a node neither project nor plant holds
constexpr const char* kKx1Address = "10.1.0.1";

constexpr const char* kPlant = R"([node KX1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 8192
)";

struct FilingActionRow {
    std::string name;
    int16_t source;
    fs::path folder;
    int16_t binary = 1;
    int16_t csv = 1;
};

class FilingPlantTest : public actions::testing::ActionPlantTest {
protected:
    FilingPlantTest()
        : ActionPlantTest("filing", kPlant, FILING_PLANT_BIN_DIR, FILING_PLANT_TABLES_DIR) {}

    void SetUp() override {
        ActionPlantTest::SetUp();
        if (HasFatalFailure()) return;
        // The image every memory of the node gets: file 7 (two blocks of three words) and file 12.
        testing::TestImage image;
        image.files = {testing::file(7, kModeCode, 0, 3, 2, 3, -1), testing::file(12, 0, 0, 1, 1, 1, 9)};
        testing::writeImage(imagePath(), image);
    }
    // TolEasy's client of the test program is on this test's server.
    void afterServer() override { EasyTerm(); }

    std::string imagePath() const { return (home() / "sample.bin").string(); }

    // A project of node KX1 and the given filing actions, loaded into the server.
    void loadProject(const std::vector<FilingActionRow>& rows) {
        std::vector<planbase::CActionDB> actions;
        for (const FilingActionRow& a : rows) {
            fs::create_directories(a.folder);
            FilingUploadParameter p;
            p.source = a.source;
            p.folder = a.folder.string();
            p.saveName = "KX_" + a.name;
            p.binary = a.binary;
            p.csv = a.csv;
            p.zeroSuppress = 1;
            actions.push_back(
                actionRow(a.name, "TolFiling.ActionContent", MakeParameter(boundTolEasy(), p)));
        }
        ActionPlantTest::loadProject((home() / "filing.npj").string(), {{"KX1", kKx1Ip}}, actions);
    }

    std::vector<LogLine> newLines() { return m_log.next(); }

    actions::testing::SharedLogLines m_log{"TolFiling:"};
};

TEST_F(FilingPlantTest, BackupMemoryCardAndFlashFilesBecomeTheChosenForms) {
    const fs::path folder = home() / "out";
    loadProject({{"sram", kSourceSram, folder}, {"card", kSourceCard, folder, 0},
                 {"flash", kSourceFlash, folder, 1, 0}});
    newLines();
    // Fill the node: the wrapped image by a backup write, card file 7 by the server's card write,
    // flash file 3 through CardKit.
    const std::string sram = (home() / "sram.bin").string();
    ASSERT_EQ(CardKitSRAMBinaryChange(imagePath().c_str(), sram.c_str()), 0);
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(EasyBackupDataWriteM(handle, sram.c_str(), "KX1", 1), 0);
    DeleteTollanHandle(handle);
    ASSERT_EQ(EasyFileWriteCard("KX1", imagePath().c_str(), "ZF", 7), 0);
    ASSERT_EQ(CardKitFilingWriteFROM(3, kKx1Address, imagePath().c_str(), 0), 0);

    ASSERT_EQ(trigger(kKx1Ip, 0, 1), 0);
    std::vector<LogLine> lines = newLines();
    // The server's log keeps starts, ends and errors (not the information lines).
    EXPECT_TRUE(hasLine(lines, 8, "TolFiling:sram:Write Action Start")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, 16, "TolFiling:sram:Write Action End"));
    EXPECT_FALSE(hasLine(lines, 4, "")) << dump(lines);
    EXPECT_TRUE(fs::exists(folder / "KX_sram.bin"));
    EXPECT_TRUE(fs::exists(folder / "KX_sram" / "0007.csv"));
    EXPECT_TRUE(fs::exists(folder / "KX_sram" / "0012.csv"));
    CCsvHeader header(RangeSetLog{});
    header.SetLog(false);
    ASSERT_EQ(header.GetFlash((folder / "KX_sram.cvg").string()), 0);
    EXPECT_EQ(header.GetFileHeader(1).File_number, 7);

    // The card action keeps no image: it goes once the CSV set is written.
    ASSERT_EQ(trigger(kKx1Ip, 1, 7), 0);
    lines = newLines();
    EXPECT_TRUE(hasLine(lines, 16, "TolFiling:card:Write Action End"));
    EXPECT_FALSE(hasLine(lines, 4, "")) << dump(lines);
    EXPECT_FALSE(fs::exists(folder / "KX_card.bin"));
    EXPECT_TRUE(fs::exists(folder / "KX_card" / "0007.csv"));

    ASSERT_EQ(trigger(kKx1Ip, 2, 3), 0);
    lines = newLines();
    EXPECT_TRUE(hasLine(lines, 16, "TolFiling:flash:Write Action End"));
    EXPECT_FALSE(hasLine(lines, 4, "")) << dump(lines);
    EXPECT_TRUE(fs::exists(folder / "KX_flash.bin"));
    EXPECT_FALSE(fs::exists(folder / "KX_flash")) << "no CSV set asked for";
}

TEST_F(FilingPlantTest, FailuresAreLoggedWithTheirTexts) {
    const fs::path folder = home() / "fail";
    loadProject({{"card", kSourceCard, folder}, {"flash", kSourceFlash, folder}});
    newLines();

    struct Case {
        const char* what;
        uint32_t ip;
        int position;
        uint16_t value;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {"card file 9000", kKx1Ip, 0, 9000, 9880, "TolFiling:card: Node = KX1 / File Number Error!"},
        {"flash file 65", kKx1Ip, 1, 65, 9880, "TolFiling:flash: Node = KX1 / File Number Error!"},
        {"a card file the node lacks", kKx1Ip, 0, 5, 9871,
         "TolFiling:card:KX1/CFcard Upload/Error occurred while reading the file.Or request filing data does not exist."},
    };
    for (const Case& c : cases) {
        // The server hands the action's result back as the write's answer.
        EXPECT_EQ(trigger(c.ip, c.position, c.value), c.result) << c.what;
        const std::vector<LogLine> lines = newLines();
        EXPECT_TRUE(hasLine(lines, 4, c.line)) << c.what << "\n" << dump(lines);
    }
    // A node the project lacks: the library's text of its lookup failure, nothing uploaded.
    char unknown[512] = {};
    EasyLoadErrorMessage(kTolEasyNodeNotRegistered, unknown, sizeof unknown);
    EXPECT_EQ(trigger(kStrangerIp, 0, 7), 9871);
    EXPECT_TRUE(hasLine(newLines(), 4, std::string("TolFiling:card:") + unknown));

    // A text written to the action (data kind 12, as a command panel writes "7") is refused before
    // anything is uploaded.
    {
        demo::DemoDevice device = actions::testing::actionTextDevice(kKx1Ip, 0xF000);
        EXPECT_EQ(m_client->writeWord(device, uint16_t{'7'}), kResultKindNotSupported);
        const std::vector<LogLine> lines = newLines();
        EXPECT_TRUE(hasLine(lines, 4, "TolFiling:card:" + filingTexts().text(kTextKindNotSupported)))
            << dump(lines);
        EXPECT_FALSE(hasLine(lines, 4, "Upload")) << dump(lines);
    }

    // The node program stopped: the card path's socket text.
    m_nodes.stop();
    EXPECT_EQ(trigger(kKx1Ip, 0, 7), 9871);
    EXPECT_TRUE(hasLine(newLines(), 4, "TolFiling:card:KX1/CFcard Upload/DorERID socket open error."));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0)
        << "no failure left a file";
}

}  // namespace
}  // namespace actions::filing::test
