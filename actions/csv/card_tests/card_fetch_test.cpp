// The memory-card fetch of a CSV action against the node program through the real TolNet (the
// node's address and port from the TolEasy double): a file saved, lines appended, a missing file
// and a stopped node logged as the trigger reports them.
#include "actions/csv/csv_action.h"
#include "actions/csv/panel_data_fetch.h"

#include "tol_easy_double.h"
#include "tolnet_fixture.h"

#include "file_text.h"
#include <fstream>
#include <iterator>
#include <sstream>

namespace outside::tolnet::test {
namespace {

using actions::csv::CsvAction;
namespace fs = std::filesystem;

using actions::testing::fileText;

// Runs Data_OutPut directly against a live node program, so neither WriteAction nor the workbook
// step takes part. The double supplies the node's address and collects the log, while the file
// travels through the linked TolNet. Results are checked by return code, by the target file on
// disk and by the logged lines; the expected content is read from the node by a separate client.
class CsvCardFetchTest : public TolNetTest {
protected:
    void SetUp() override {
        TolNetTest::SetUp();
        // The tests compare English log texts, so the language is set before the action exists;
        // TearDown removes it again.
        setenv("CORVANE_LANGUAGE", "en", 1);
        startNodes();
        easy.nodeAddresses["KX1"] = kKx1;
        action = std::make_unique<CsvAction>(easy, actions::csv::linkedTolNet());
        auto& p = action->state().Parameter;
        p.DataKindText = "Logging data";
        p.CsvForm = 1;
        p.SaveFolder = home().string();
        action->state().LogTag = "TolCsv:Card:";
        // Number 7 goes with the card file ZL00007.CSV that the first test reads for comparison.
        action->state().PanelFileNo = 7;
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        TolNetTest::TearDown();
    }
    std::string onCard(const std::string& path) {
        nodes::NodeClient client = nodeClient(kKx1);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(client.cardFile(nodes::RequestKind::CardRead, path, bytes), nodes::NodeStatus::Ok);
        return std::string(bytes.begin(), bytes.end());
    }

    // Declared before `action`, which refers to it, so that it is destroyed after it.
    actions::testing::TolEasyDouble easy;
    std::unique_ptr<CsvAction> action;
};

TEST_F(CsvCardFetchTest, SavesTheCardFileAndAppendsASecondTriggersLines) {
    const std::string file = onCard("LOG/ZL00007.CSV");
    // An empty file would let the comparisons below pass without proving anything.
    ASSERT_FALSE(file.empty());
    std::string target = (home() / "out.CSV").string();
    ASSERT_EQ(action->Data_OutPut("KX1", target), actions::csv::kFetchOk) << easy.log.size();
    EXPECT_EQ(fileText(target), file);

    ASSERT_EQ(action->Data_OutPut("KX1", target), actions::csv::kFetchOk);
    // The second trigger's lines follow the first's, each ended by CR LF.
    std::string lines;
    // getline removes the LF and the loop the CR, so "a\r\nb" becomes "a\r\nb\r\n": a last line
    // without an ending gets one.
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines += line + "\r\n";
    }
    EXPECT_EQ(fileText(target), file + lines);
    EXPECT_FALSE(fs::exists(home() / "ZL00007.CSV"));  // the intermediate file is gone
    EXPECT_TRUE(easy.log.empty());
}

TEST_F(CsvCardFetchTest, AMissingCardFileLogs331AndLeavesTheTarget) {
    action->state().PanelFileNo = 5;
    const fs::path target = home() / "out.CSV";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // fetch starts.
    std::ofstream(target, std::ios::binary) << "earlier\r\n";
    std::string name = target.string();
    EXPECT_EQ(action->Data_OutPut("KX1", name), actions::csv::kFetchNoCardFile);
    EXPECT_EQ(fileText(target), "earlier\r\n");
    EXPECT_EQ(easy.linesAt(actions::kLogError),
              std::vector<std::string>{"There was no file specified in the CF card."});
}

TEST_F(CsvCardFetchTest, AStoppedNodeProgramGivesTheConnectionLine) {
    stopNodes();
    std::string target = (home() / "out.CSV").string();
    // Same result code as for a missing card file; only the log line tells the two apart.
    EXPECT_EQ(action->Data_OutPut("KX1", target), actions::csv::kFetchNoCardFile);
    const auto lines = easy.linesAt(actions::kLogError);
    // Stops the test here unless there is exactly one line, since lines[0] is used next.
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 checks the beginning only; the error numbers themselves are left open.
    EXPECT_EQ(lines[0].rfind("Err1 = 0x", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(",Err2 = 0x"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" :Connection has failed."), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace outside::tolnet::test
