// The CSV action as it runs for a user: the system installed by the installer, the node program on
// a plant, TOLLAN.EXE started by a client handle, a project with CSV-only actions loaded, and a
// node's write to an action's device. The module fetches through the real TolEasy and TolNet; the
// files it leaves and the lines it logs in the shared log are what the tests look at.
#include "actions/csv/csv_action_parameter.h"

#include "action_plant.h"

#include "nodes/card_content.h"
#include "nodes/node_client.h"

#include "tolapi/action_content.h"
#include "tolapi/shared_log.h"

#include "file_text.h"
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <tuple>

namespace actions::csv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kKx1Ip = 0x0A010001;       // 10.1.0.1, in the project as "KX1"
constexpr uint32_t kStrangerIp = 0x0A010009;  // 10.1.0.9, a node neither project nor plant holds

constexpr const char* kPlant = R"([node KX1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 4096
card-file = LOG/ZL00007.CSV csv 10
logged-data = logging 400
logged-data = trend 5
logged-data = sampling 6
logged-data = alarm-block 2
logged-data = alarm-history 3
logged-data = alarm-log 4
)";

using actions::testing::fileText;

using actions::testing::LogLine;

// One CSV-only action of the project: its number is 0xF000 + its position.
struct CsvOnlyAction {
    std::string name;
    std::string kindText;  // one of the data kind texts (English)
    bool fromCard = false;
    std::string folder;
};

class CsvPlantTest : public actions::testing::ActionPlantTest {
protected:
    CsvPlantTest() : ActionPlantTest("csv", kPlant, CSV_PLANT_BIN_DIR, CSV_PLANT_TABLES_DIR) {}

    // A project of node KX1 and the given actions, loaded into the server.
    void loadProject(const std::vector<CsvOnlyAction>& actions, int16_t newBook) {
        std::vector<planbase::CActionDB> rows;
        for (const CsvOnlyAction& a : actions) {
            CsvActionParameter p;
            p.FromSram = a.fromCard ? 0 : kOptionOn;
            p.FromCard = a.fromCard ? kOptionOn : 0;
            p.DataKindText = a.kindText;
            p.SaveFolder = a.folder;
            p.FileNameTemplate = "%NODE_" + a.name;
            p.NewBook = newBook;
            p.AppendBook = newBook == kOptionOn ? 0 : kOptionOn;
            p.NoTemplate = kOptionOn;
            p.DataWritePattern = 1;
            p.CsvForm = kCheckOn;
            p.ZeroFill = kCheckOn;
            rows.push_back(actionRow(a.name, "TolCsv.ActionContent", MakeParameter(boundTolEasy(), p)));
        }
        ActionPlantTest::loadProject((home() / "csv.npj").string(), {{"KX1", kKx1Ip}}, rows);
    }

    // The log entries written since the last call whose text holds "TolCsv:".
    std::vector<LogLine> newCsvLines() { return m_log.next(); }

    std::string cardFile(const std::string& path) {
        outside::nodes::NodeDirectory directory;
        std::string error;
        EXPECT_TRUE(directory.loadPortMap(m_portMap, error)) << error;
        outside::nodes::NodeClient client;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(client.connect(directory, kKx1Address), outside::nodes::NodeStatus::Ok);
        EXPECT_EQ(client.cardFile(outside::nodes::RequestKind::CardRead, path, bytes),
                  outside::nodes::NodeStatus::Ok);
        return std::string(bytes.begin(), bytes.end());
    }

    static constexpr const char* kKx1Address = "10.1.0.1";
    actions::testing::SharedLogLines m_log{"TolCsv:"};
};

// Lines of a CSV text each ended by CR LF, as the append step writes them.
std::string crLfLines(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
    }
    return out;
}

TEST_F(CsvPlantTest, CardFileSevenIsSavedUnderTheNodesNameAndASecondTriggerAppends) {
    const fs::path folder = home() / "card";
    fs::create_directories(folder);
    loadProject({{"card", "Logging data", true, folder.string()}}, 0);
    newCsvLines();
    const std::string card = cardFile("LOG/ZL00007.CSV");
    ASSERT_FALSE(card.empty());

    ASSERT_EQ(trigger(kKx1Ip, 0, 7), 0);
    const fs::path target = folder / "KX1_card.CSV";
    EXPECT_EQ(fileText(target), card);
    std::vector<LogLine> lines = newCsvLines();
    EXPECT_TRUE(hasLine(lines, 8, "TolCsv:card:Write Action Start"));
    EXPECT_TRUE(hasLine(lines, 16, "TolCsv:card:Write Action End"));

    ASSERT_EQ(trigger(kKx1Ip, 0, 7), 0);
    EXPECT_EQ(fileText(target), card + crLfLines(card));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "the intermediate file is gone";

    // File 5 is not on the card: 331, and the target keeps what it held.
    const std::string before = fileText(target);
    ASSERT_EQ(trigger(kKx1Ip, 0, 5), 0);
    EXPECT_EQ(fileText(target), before);
    lines = newCsvLines();
    EXPECT_TRUE(hasLine(lines, 4, "There was no file specified in the CF card."));
    EXPECT_TRUE(hasLine(lines, 16, "Write Action End"));

    // The node program stopped: the link fails with the 337 line.
    m_nodes.stop();
    ASSERT_EQ(trigger(kKx1Ip, 0, 7), 0);
    lines = newCsvLines();
    bool linkLine = false;
    for (const LogLine& l : lines)
        linkLine |= l.level == 4 && l.text.find(":Err1 = 0x") != std::string::npos &&
                    l.text.find(",Err2 = 0x") != std::string::npos &&
                    l.text.find(" :Connection has failed.") != std::string::npos;
    EXPECT_TRUE(linkLine);
    EXPECT_EQ(fileText(target), before);
}

TEST_F(CsvPlantTest, EachLoggedKindIsSavedFromBackupMemoryAndAnUnknownNodeLogs325) {
    const std::vector<std::tuple<std::string, uint16_t, std::string>> kinds = {
        {"Logging data", 2, "logging"},     {"Trend data", 3, "trend"},
        {"Sampling data", 4, "sampling"},   {"Alarm block 1", 5, "block1"},
        {"Alarm history data", 6, "history"}, {"Alarm block 2", 6, "block2"},
        {"Alarm log data", 7, "alarmlog"},  {"Alarm block 3", 7, "block3"}};
    const int rows[] = {0, 0, 400, 5, 6, 2, 3, 4};  // by server data kind, as the plant gives
    const fs::path folder = home() / "backup";
    fs::create_directories(folder);
    std::vector<CsvOnlyAction> actions;
    for (const auto& [text, kind, name] : kinds) actions.push_back({name, text, false, folder.string()});
    loadProject(actions, kOptionOn);
    newCsvLines();

    for (size_t i = 0; i < kinds.size(); ++i) {
        const auto& [text, kind, name] = kinds[i];
        SCOPED_TRACE(text);
        ASSERT_EQ(trigger(kKx1Ip, static_cast<int>(i), 1), 0);
        const std::vector<uint8_t> expected = outside::nodes::loggedKindCsv(kind, "KX1", rows[kind]);
        EXPECT_EQ(fileText(folder / ("KX1_" + name + ".CSV")),
                  std::string(expected.begin(), expected.end()));
    }
    // New-book mode: a second trigger replaces the file with the node's data again.
    ASSERT_EQ(trigger(kKx1Ip, 0, 1), 0);
    const std::vector<uint8_t> logging = outside::nodes::loggedKindCsv(2, "KX1", 400);
    EXPECT_EQ(fileText(folder / "KX1_logging.CSV"), std::string(logging.begin(), logging.end()));
    std::vector<LogLine> lines = newCsvLines();
    EXPECT_FALSE(hasLine(lines, 4, "")) << "no error while fetching";

    // A node the project does not hold: its address is no node name, 325, no file.
    ASSERT_EQ(trigger(kStrangerIp, 0, 1), 0);
    lines = newCsvLines();
    EXPECT_TRUE(hasLine(lines, 4, "TolCsv:logging:It failed in the IP address change"));
    EXPECT_TRUE(hasLine(lines, 16, "TolCsv:logging:Write Action End"));
    EXPECT_FALSE(fs::exists(folder / "10.1.0.9_logging.CSV"));
}

}  // namespace
}  // namespace actions::csv::test
