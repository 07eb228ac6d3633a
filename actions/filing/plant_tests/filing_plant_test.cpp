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

#include "action_text_device.h"
#include "demo_client.h"
#include "image_builder.h"
#include "node_program.h"
#include "plant_install.h"
#include "shared_log_lines.h"

#include "cardkit/cardkit.h"
#include "toleasy/toleasy.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "tolapi/environment.h"
#include "tolapi/system_log.h"

#include "platform/system_home.h"

#include "testing/system_home.h"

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

class FilingPlantTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);  // the server started below inherits it
        std::string error;
        ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(FILING_PLANT_BIN_DIR), error), 0) << error;
        m_plant = home() / "filing.plant";
        m_portMap = platform::runDir() / "filing-ports.map";
        std::ofstream(m_plant) << kPlant;
        demo::InstallSources sources;
        sources.plantFile = m_plant;
        sources.portMap = m_portMap;
        ASSERT_EQ(demo::installPlant(sources, error), 0) << error;
        ASSERT_EQ(m_nodes.start(fs::path(FILING_PLANT_BIN_DIR) / "corvane-nodes", m_plant,
                                FILING_PLANT_TABLES_DIR, m_portMap, 20s, error),
                  0)
            << error;
        m_client = std::make_unique<demo::DemoClient>();
        ASSERT_EQ(m_client->start(), 0);
        tolapi::CEnvironment environment;
        tolapi::LogSystemInit(&environment, nullptr);
        ASSERT_NE(tolapi::GetLogSystemCtrl(), nullptr);
        // The image every memory of the node gets: file 7 (two blocks of three words) and file 12.
        testing::TestImage image;
        image.files = {testing::file(7, kModeCode, 0, 3, 2, 3, -1), testing::file(12, 0, 0, 1, 1, 1, 9)};
        testing::writeImage(imagePath(), image);
    }

    void TearDown() override {
        if (m_client) {
            std::string error;
            if (m_client->GetServerStatus(0) != 0) {
                EXPECT_EQ(m_client->stopServer(20s, error), 0) << error;
            }
            m_client.reset();
        }
        EasyTerm();
        tolapi::LogSystemTem();
        m_nodes.stop();
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    std::string imagePath() const { return (home() / "sample.bin").string(); }

    // A project of node KX1 and the given filing actions, loaded into the server.
    void loadProject(const std::vector<FilingActionRow>& rows) {
        const std::string path = (home() / "filing.npj").string();
        std::string message;
        ASSERT_EQ(planbase::createBaseProject(path, &message), 0) << message;
        NpjTableHandle handle = nullptr;
        ASSERT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
        planbase::CNodePropertyDB node;
        node.My = "KX1";
        node.IPAdr = static_cast<planbase::LONG>(kKx1Ip);
        node.PLCType = 16;
        EXPECT_TRUE(CDBNodePropertyRecordWrite(handle, &node));
        ASSERT_TRUE(CDBNodePropertyClose(handle));
        ASSERT_TRUE(CDBActionWriteOpen(&handle, path.c_str()));
        uint32_t number = 0xF000;
        for (const FilingActionRow& a : rows) {
            fs::create_directories(a.folder);
            FilingUploadParameter p;
            p.source = a.source;
            p.folder = a.folder.string();
            p.saveName = "KX_" + a.name;
            p.binary = a.binary;
            p.csv = a.csv;
            p.zeroSuppress = 1;
            planbase::CActionDB row;
            row.ActionName = a.name;
            row.AttachmentObject = "TolFiling.ActionContent";
            row.ActionNo = static_cast<planbase::LONG>(number++);
            row.Parameter = MakeParameter(boundTolEasy(), p);
            EXPECT_TRUE(CDBActionRecordWrite(handle, &row));
        }
        ASSERT_TRUE(CDBActionClose(handle));
        ASSERT_EQ(m_client->LoadNetworkProject(path.c_str(), 0, 1), 0);
    }

    // Node `ip` writes `value` to the device of action `position`: the write's answer code.
    int trigger(uint32_t ip, int position, uint16_t value) {
        demo::DemoDevice device;
        device.spec.nodeAddress = ip;
        device.spec.device = {tolapi::kActionDevCode, static_cast<uint16_t>(0xF000 + position)};
        device.spec.packUnit = tolapi::PackUnitWord16;
        device.spec.count = 1;
        return m_client->writeWord(device, value);
    }

    std::vector<LogLine> newLines() { return m_log.next(); }
    static std::string dump(const std::vector<LogLine>& lines) {
        std::string out;
        for (const LogLine& l : lines) out += std::to_string(l.level) + " " + l.text + "\n";
        return out;
    }
    static bool hasLine(const std::vector<LogLine>& lines, int level, const std::string& part) {
        return actions::testing::SharedLogLines::has(lines, level, part);
    }

    fs::path m_plant;
    fs::path m_portMap;
    demo::NodeProgram m_nodes;
    std::unique_ptr<demo::DemoClient> m_client;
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
